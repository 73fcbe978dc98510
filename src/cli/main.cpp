// pelion: the command-line companion of Pelion32.
#include "cli/command_line.h"

#include <QApplication>
#include <QCoreApplication>
#include <memory>

namespace {

QtMessageHandler g_previousHandler = nullptr;

// The GUI platform asks for the runtime folder although nothing of ours
// uses it; on a plain machine without a session that warning is only noise
// on every run. Every other message goes through.
void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv)
{
    g_previousHandler = qInstallMessageHandler(&filterMessages);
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
