// Shared main of every test executable: isolates the process in a private
// folder, then runs GoogleTest inside a QApplication (offscreen by default).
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
    for (const char* sub : {"/tmp", "/home", "/config", "/data", "/cache"})
        mkdir((g_root + sub).c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    setenv("TMPDIR", (g_root + "/tmp").c_str(), 1);
    setenv("HOME", (g_root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_root + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testenv::setProcessDir(QString::fromStdString(g_root + "/tmp"));
    std::atexit(removeRoot);
}
}

int main(int argc, char** argv)
{
    isolate();
    QApplication app(argc, argv);
    // A question no test expected fails that test instead of blocking on a dialog.
    ScriptedHost defaultHost;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
