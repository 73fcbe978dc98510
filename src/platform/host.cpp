#include "platform/host.h"
#include "platform/console_host.h"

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
