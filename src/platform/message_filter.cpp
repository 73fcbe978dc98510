/*
 * Puts itself in front of Qt's current message handler and keeps the replaced one for forwarding.
 */
#include "platform/message_filter.h"

#include <QtGlobal>
#include <QString>

namespace {

QtMessageHandler g_previousHandler = nullptr;

void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

}  // namespace

void InstallMessageFilter()
{
    // A second install would store filterMessages as its own predecessor and recurse without end.
    if (!g_previousHandler)
        g_previousHandler = qInstallMessageHandler(&filterMessages);
}
