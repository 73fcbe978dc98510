// pelion32: the operator's desktop program. The working folder at start-up
// is the start folder; settings and data live in and below it.
#include "app/desktop_shell_window.h"
#include "graphs/plotix_host.h"
#include "platform/help_page.h"
#include "platform/message_filter.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>

namespace {

const char* const kUsage =
    "usage: pelion32 [--self-test | --version | --help]\n"
    "\n"
    "The desktop program; the working folder is its start folder.\n"
    "  --self-test  open the main window, load the graph control, find the help pages, close;\n"
    "               exit 0 when all of them work\n"
    "  --version    print the version\n";

// The check an installation gets: the main window comes up, and the graph
// control and the help pages are found wherever this program was installed. Runs in a
// throw-away start folder, so it leaves no settings behind.
int selfTest()
{
    QTemporaryDir start;
    if (!start.isValid()) {
        std::fprintf(stderr, "pelion32: no temporary folder for the self-test\n");
        return 1;
    }
    DesktopShell shell(start.path());
    shell.show();
    QApplication::processEvents();
    if (!shell.frame().isVisible()) {
        std::fprintf(stderr, "pelion32: the main window did not open\n");
        return 1;
    }
    QWidget holder;
    PlotixHost plotix;
    if (!plotix.create(&holder)) {
        std::fprintf(stderr, "pelion32: %s\n", qPrintable(plotix.errorString()));
        return 1;
    }
    const QString help = defaultHelpFolder();
    if (helpPagePath(help, QStringLiteral("index")).isEmpty()) {
        std::fprintf(stderr, "pelion32: no help pages in %s\n", qPrintable(help));
        return 1;
    }
    std::printf("main window: ok\ngraph control: %s\nhelp pages: %s\n", qPrintable(plotix.libraryPath()),
                qPrintable(help));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    InstallMessageFilter();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelion32"));
    QApplication::setOrganizationName(QStringLiteral("Pelion32"));
    QApplication::setApplicationVersion(QStringLiteral(PELION_VERSION));

    const QStringList args = QApplication::arguments().mid(1);
    if (args == QStringList{QStringLiteral("--version")}) {
        std::printf("pelion32 %s\n", PELION_VERSION);
        return 0;
    }
    if (args == QStringList{QStringLiteral("--help")} || args == QStringList{QStringLiteral("-h")}) {
        std::printf("%s", kUsage);
        return 0;
    }
    if (args == QStringList{QStringLiteral("--self-test")})
        return selfTest();

    DesktopShell shell(QDir::currentPath());
    shell.show();
    return QApplication::exec();
}
