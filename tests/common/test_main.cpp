// Shared main of every test executable: isolates the process in a private
// folder, then runs GoogleTest inside a QApplication (offscreen by default).
#include "base/file_utils.h"
#include "common/scripted_host.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace testenv { void setProcessDir(const QString& dir); }

// Sanitizer settings of the test process itself (read before main) ...
extern "C" const char* __asan_default_options() { return PELION_ASAN_OPTIONS; }
extern "C" const char* __lsan_default_options() { return PELION_LSAN_OPTIONS; }
extern "C" const char* __ubsan_default_options() { return PELION_UBSAN_OPTIONS; }

namespace {
std::string g_root;

void removeRoot()
{
    if (!g_root.empty() && !std::getenv("PELION_KEEP_TEST_DIRS"))
        QDir(QString::fromStdString(g_root)).removeRecursively();
}

void isolate()
{
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/pelion-test-XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        perror("mkdtemp");
        std::exit(2);
    }
    g_root = tmpl;
    const std::string runtime = g_root + "/runtime";
    for (const char* sub : {"/tmp", "/home", "/config", "/data", "/cache", "/start"})
        mkdir((g_root + sub).c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    setenv("TMPDIR", (g_root + "/tmp").c_str(), 1);
    setenv("HOME", (g_root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_root + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // ... and of the programs it starts; where the tree and the programs are.
    setenv("ASAN_OPTIONS", PELION_ASAN_OPTIONS, 0);
    setenv("LSAN_OPTIONS", PELION_LSAN_OPTIONS, 0);
    setenv("UBSAN_OPTIONS", PELION_UBSAN_OPTIONS, 0);
    setenv("PELION_SOURCE_DIR", PELION_SOURCE_DIR_PATH, 0);
    setenv("PELION_BUILD_DIR", PELION_BUILD_DIR_PATH, 0);
    setenv("PELION_BIN_DIR", PELION_BUILD_DIR_PATH "/bin", 0);
    testenv::setProcessDir(QString::fromStdString(g_root + "/tmp"));
    std::atexit(removeRoot);
}
}

int main(int argc, char** argv)
{
    isolate();
    QApplication app(argc, argv);
    // Settings, audit trail and data of a test that names no start folder
    // stay in this run's folder, not in the build tree.
    setStartFolder(QString::fromStdString(g_root + "/start"));
    // A question no test expected fails that test instead of blocking on a dialog.
    ScriptedHost defaultHost;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
