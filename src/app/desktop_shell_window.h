#pragma once
// pelion32 as one object: the Qt host (message boxes, file dialogs, the
// connection dialog), the controller and the main window, with the printout
// going through the print dialog. main() makes one; tests make one too.
#include "app/app_controller.h"
#include "app/main_frame_window.h"
#include "params/param_print_renderer.h"
#include "platform/qt_host.h"

class DesktopShell {
public:
    // Installs the host and the printer; `startFolder` is where settings and
    // data live (the working folder for the program).
    explicit DesktopShell(const QString& startFolder);
    ~DesktopShell();
    DesktopShell(const DesktopShell&) = delete;
    DesktopShell& operator=(const DesktopShell&) = delete;

    // Shows the main window and reports a data folder that could not be made.
    void show();

    QtHost& qtHost() { return m_host; }
    CPelion32App& app() { return m_app; }
    CMainFrame& frame() { return m_frame; }

private:
    QtHost m_host;
    Host* m_previousHost;
    CPelion32App m_app;
    CMainFrame m_frame;
    DialogParameterPrinter m_printer;
};
