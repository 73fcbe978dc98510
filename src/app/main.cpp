// pelion32: the operator's desktop program. The working folder at start-up
// is the start folder; settings and data live in and below it.
#include "app/desktop_shell_window.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelion32"));
    QApplication::setOrganizationName(QStringLiteral("Pelion32"));

    DesktopShell shell(QDir::currentPath());
    shell.show();
    return QApplication::exec();
}
