/*
 * Keeps the installed host and falls back to a console host built on first use.
 */
#include "platform/host.h"
#include "platform/console_host.h"

#include <QFileInfo>

namespace {
Host* g_host = nullptr;

Host& standIn()
{
    static ConsoleHost console;
    return console;
}
}

Host& host() { return g_host ? *g_host : standIn(); }

void setHost(Host* h) { g_host = h; }

bool ChooseSaveFile(const FileChoice& request, QString& path)
{
    if (!host().chooseSaveFile(request, path))
        return false;
    // With the default "cfg", "site" becomes "site.cfg" while "site.txt" stays.
    if (!request.defaultExtension.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + request.defaultExtension;
    return true;
}
