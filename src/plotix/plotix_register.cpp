// plotix-register: registers (or with -u removes) the Plotix control for the
// current user, by calling the library's own registration entry point.
//
//   plotix-register [-u|--unregister] [LIBRARY]
//
// LIBRARY defaults to libplotix.so beside this program. Exit code 0 on
// success, 1 when the library cannot be used, 2 when registration fails.
#include "plotix/plotix_api.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool unregister = false;
    QString library;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-u") || !std::strcmp(argv[i], "--unregister")) {
            unregister = true;
        } else if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
            std::printf("usage: plotix-register [-u|--unregister] [LIBRARY]\n");
            return 0;
        } else if (library.isEmpty()) {
            library = QString::fromLocal8Bit(argv[i]);
        } else {
            std::fprintf(stderr, "plotix-register: unexpected argument %s\n", argv[i]);
            return 1;
        }
    }
    if (library.isEmpty()) {
        const QDir bin(QCoreApplication::applicationDirPath());
        library = bin.filePath(QStringLiteral("libplotix.so"));
        if (!QFileInfo(library).isFile() && QFileInfo(bin.filePath(QStringLiteral("../lib/pelion32/libplotix.so"))).isFile())
            library = bin.filePath(QStringLiteral("../lib/pelion32/libplotix.so"));
    }
    // An absolute path, so the loader opens this file and searches nowhere.
    library = QFileInfo(library).absoluteFilePath();
    if (!QFileInfo(library).isFile()) {
        std::fprintf(stderr, "plotix-register: %s: no such file\n", qPrintable(library));
        return 1;
    }
    QLibrary lib(library);
    if (!lib.load()) {
        std::fprintf(stderr, "plotix-register: %s\n", qPrintable(lib.errorString()));
        return 1;
    }
    const char* symbol = unregister ? plotix::kUnregisterSymbol : plotix::kRegisterSymbol;
    auto fn = reinterpret_cast<plotix::RegisterFn>(lib.resolve(symbol));
    if (!fn) {
        std::fprintf(stderr, "plotix-register: %s has no %s\n", qPrintable(library), symbol);
        return 1;
    }
    const std::int32_t hr = fn();
    if (hr != plotix::kRegOk) {
        std::fprintf(stderr, "plotix-register: %s failed with 0x%08X\n", symbol, static_cast<unsigned>(hr));
        return 2;
    }
    std::printf("%s %s\n", unregister ? "Unregistered" : "Registered", qPrintable(library));
    return 0;
}
