#pragma once
// The desktop program's host: message boxes titled "Pelion32", the main
// window's status bar, Qt's file and folder dialogs, the bundled help pages.
#include "platform/host.h"

#include <QPointer>
#include <functional>

class ProgressPane;
class QMainWindow;
class QWidget;

class QtHost : public Host {
public:
    // Shows the connection dialog modally over `parent`; false on Cancel.
    using ConnectionDialog = std::function<bool(ConnectionChoice& choice, QWidget* parent)>;
    // Shows one help page (an existing file) in the program's help window.
    using HelpViewer = std::function<void(const QString& pagePath, QWidget* parent)>;

    explicit QtHost(QMainWindow* mainWindow = nullptr);

    void setMainWindow(QMainWindow* mainWindow) { m_mainWindow = mainWindow; }
    QMainWindow* mainWindow() const { return m_mainWindow; }
    // Registered by the connection dialog's module.
    void setConnectionDialog(ConnectionDialog dialog) { m_connectionDialog = std::move(dialog); }
    void setHelpFolder(const QString& folder) { m_helpFolder = folder; }
    // Registered by the shell; without it help is reported as not installed.
    void setHelpViewer(HelpViewer viewer) { m_helpViewer = std::move(viewer); }

    void message(const QString& text) override;
    bool askYesNo(const QString& text) override;
    void setStatusText(const QString& text) override;
    bool chooseOpenFile(const FileChoice& request, QString& path) override;
    bool chooseSaveFile(const FileChoice& request, QString& path) override;
    bool chooseFolder(const QString& title, QString& path) override;
    bool chooseConnection(ConnectionChoice& choice) override;
    void showHelp(const QString& topic) override;
    QObject* dialogParent() override;
    void showProgress(const std::vector<ProgressFrame>& frames) override;

    // The progress pane of the running work (null until long work first
    // ran): in the main window's status bar, or in a small window of its
    // own over a modal window the work runs in, whose Escape it then takes.
    ProgressPane* progressPane() const;

    // The title of every message box.
    static QString title();

private:
    QWidget* parentWidget() const;
    bool chooseFile(const FileChoice& request, bool save, QString& path);

    QPointer<QMainWindow> m_mainWindow;
    ConnectionDialog m_connectionDialog;
    HelpViewer m_helpViewer;
    QString m_helpFolder;
    QPointer<ProgressPane> m_progressPane;
    QPointer<QWidget> m_progressOwner;
};
