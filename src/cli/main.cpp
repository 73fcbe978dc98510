// pelion: the command-line companion of Pelion32.
#include "cli/command_line.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Printing and pictures need a GUI platform, never a display; the graph
    // control of `plot` is a widget.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelion"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELION_VERSION));
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return runCommandLine(args);
}
