/*
 * Sets up what the fuzz targets run on. init() builds the Qt application object first, then
 * installs the silent host and creates the temporary folder that scratchPath() names files in. All
 * of them are function statics, built on first use and kept until the process ends, so repeated
 * runs share the message count and the folder.
 */
#include "fuzz_support.h"

#include "platform/host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace fuzz {
namespace {

// Every question is answered No, every choice cancelled: a parser must not
// depend on the operator to stay sound.
class QuietHost : public Host {
public:
    void message(const QString&) override { ++messages; }
    bool askYesNo(const QString&) override { return false; }
    void setStatusText(const QString&) override {}
    bool chooseOpenFile(const FileChoice&, QString&) override { return false; }
    bool chooseSaveFile(const FileChoice&, QString&) override { return false; }
    bool chooseFolder(const QString&, QString&) override { return false; }
    bool chooseConnection(ConnectionChoice&) override { return false; }
    void showHelp(const QString&) override {}

    int messages = 0;
};

QuietHost& quietHost()
{
    static QuietHost h;
    return h;
}

QTemporaryDir& scratch()
{
    // Qt replaces the XXXXXX with random characters, so parallel processes get separate folders.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pelion-fuzz-XXXXXX"));
    return dir;
}

}  // namespace

bool init()
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "pelion-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    setHost(&quietHost());
    return scratch().isValid();
}

int takeMessageCount()
{
    const int n = quietHost().messages;
    quietHost().messages = 0;
    return n;
}

QString scratchPath(const QString& name)
{
    return scratch().filePath(name);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // QFile buffers writes, so only flush() shows whether the bytes reached the system.
    return file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace fuzz
