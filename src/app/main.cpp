// pelion32: the operator's desktop program. The working folder at start-up
// is the start folder; settings and data live in and below it.
#include "app/app_controller.h"
#include "app/main_frame_window.h"
#include "link/connect_dialog.h"
#include "params/param_print_renderer.h"
#include "platform/qt_host.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelion32"));
    QApplication::setOrganizationName(QStringLiteral("Pelion32"));

    QtHost qtHost;
    setHost(&qtHost);
    qtHost.setConnectionDialog(&CConnect::run);

    int rc = 0;
    {
        CPelion32App controller(QDir::currentPath());
        CMainFrame frame(controller);
        qtHost.setMainWindow(&frame);
        DialogParameterPrinter printer(&frame);
        setParameterPrinter(&printer);

        frame.show();
        frame.setTitle(QString::fromLatin1(CPelion32App::kIdleTitle));
        if (!controller.dataFolderReady())
            qtHost.message(QStringLiteral("Unable to create the data folder\n%1/Data\n\nLogged data cannot be stored.")
                               .arg(controller.startFolder()));
        rc = QApplication::exec();

        setParameterPrinter(nullptr);
        qtHost.setMainWindow(nullptr);
    }
    setHost(nullptr);
    return rc;
}
