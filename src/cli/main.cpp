// pelion: the command-line companion of Pelion32.
#include "cli/command_line.h"
#include "platform/message_filter.h"

#include <QApplication>
#include <QCoreApplication>
#include <memory>

int main(int argc, char** argv)
{
    InstallMessageFilter();
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    // Only a run that draws (a PDF, a picture, the graph control of `plot`)
    // gets a GUI application; printing and pictures need a GUI platform,
    // never a display.
    std::unique_ptr<QCoreApplication> app;
    if (commandLineDraws(args)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("pelion"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELION_VERSION));
    args = QCoreApplication::arguments();
    args.removeFirst();
    return runCommandLine(args);
}
