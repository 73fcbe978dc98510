// The command line's host: where texts go and how questions are answered.
#include "platform/console_host.h"

#include <gtest/gtest.h>
#include <QString>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {
// Everything written to a temporary stream.
QString contents(FILE* f)
{
    // The stream was last written to, so it must be flushed and repositioned before reading. The
    // rewind also brings back everything written since the start, not just the latest text.
    std::fflush(f);
    std::rewind(f);
    QByteArray all;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        all.append(buf, qsizetype(n));
    return QString::fromLocal8Bit(all);
}

// Owns both streams; tmpfile() removes the files when they are closed. Tests declare it before the
// ConsoleHost that uses the streams, so the host is destroyed first.
struct Streams {
    Streams() : in(std::tmpfile()), err(std::tmpfile()) {}
    ~Streams() { std::fclose(in); std::fclose(err); }
    FILE* in;
    FILE* err;
};
}

TEST(ConsoleHost, MessagesGoToStderrStatusOnlyWhenVerbose)
{
    Streams s;
    ConsoleHost h(s.in, s.err);
    h.message(QStringLiteral("Connection to meter confirmed"));
    // Sent before verbose is turned on, so it is dropped for good: the expected output does not
    // show it later either.
    h.setStatusText(QStringLiteral("Retrieving block at register 1"));
    h.setVerbose(true);
    h.setStatusText(QStringLiteral("Ready..."));
    EXPECT_EQ(contents(s.err), QStringLiteral("Connection to meter confirmed\nReady...\n"));
}

TEST(ConsoleHost, ConfiguredAnswersWin)
{
    Streams s;
    ConsoleHost h(s.in, s.err);
    h.setAnswer(true);
    EXPECT_TRUE(h.askYesNo(QStringLiteral("Overwrite?")));
    h.setAnswer(false);
    EXPECT_FALSE(h.askYesNo(QStringLiteral("Overwrite?")));
    // The question is still printed when the answer is configured, so the output shows what was
    // decided.
    EXPECT_TRUE(contents(s.err).contains(QStringLiteral("Overwrite?")));
}

TEST(ConsoleHost, WithoutTerminalTheAnswerIsNoWithANote)
{
    Streams s;
    // The waiting "y" would give a yes if it were read, so the no expected below proves that the
    // input was left alone.
    std::fputs("y\n", s.in);   // a file is not a terminal: never read
    std::rewind(s.in);
    ConsoleHost h(s.in, s.err);
    EXPECT_FALSE(h.askYesNo(QStringLiteral("Save the parameters?")));
    const QString err = contents(s.err);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Save the parameters?\n")));
    EXPECT_TRUE(err.contains(QStringLiteral("--yes")));
}

// A pseudo-terminal stands in for the keyboard, because the host asks only when its input is a
// terminal. "maybe" is neither yes nor no, so the host reads on and accepts "YES" in capitals. End
// of input counts as no.
TEST(ConsoleHost, AsksOnATerminalUntilTheReplyIsClear)
{
    struct Case { const char* typed; bool expected; };
    const Case cases[] = {{"y\n", true}, {"no\n", false}, {"maybe\nYES\n", true}, {"", false}};
    for (const Case& c : cases) {
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // The reply is typed before the question is asked. The terminal holds it until the host
        // reads, so one thread is enough.
        if (*c.typed)
            ASSERT_EQ(write(master, c.typed, strlen(c.typed)), ssize_t(strlen(c.typed)));
        else
            close(master), master = -1;  // hang-up: end of input
        // The stream takes over the slave descriptor, so closing the stream below closes it too
        // and it must not be closed separately.
        FILE* in = fdopen(slave, "r");
        Streams s;
        ConsoleHost h(in, s.err);
        EXPECT_EQ(h.askYesNo(QStringLiteral("Proceed?")), c.expected) << c.typed;
        const QString err = contents(s.err);
        if (*c.typed) { // after a hang-up the terminal is gone and nothing is asked
            EXPECT_TRUE(err.contains(QStringLiteral("[y/n]"))) << c.typed;
        }
        std::fclose(in);
        // After the hang-up case master is -1, which keeps it from being closed twice.
        if (master >= 0)
            close(master);
    }
}

TEST(ConsoleHost, ChoicesComeFromTheCommandLineOrAreCancelled)
{
    Streams s;
    ConsoleHost h(s.in, s.err);
    QString path = QStringLiteral("unchanged");
    EXPECT_FALSE(h.chooseOpenFile({}, path));
    EXPECT_FALSE(h.chooseSaveFile({}, path));
    EXPECT_FALSE(h.chooseFolder(QStringLiteral("Choose a folder"), path));
    // A cancelled choice must leave the caller's path alone. The same variable goes through all
    // three calls, so a change by any of them shows here.
    EXPECT_EQ(path, QStringLiteral("unchanged"));
    h.setOpenFileAnswer(QStringLiteral("/tmp/in.cfg"));
    h.setSaveFileAnswer(QStringLiteral("/tmp/out.cfg"));
    h.setFolderAnswer(QStringLiteral("/tmp/data"));
    EXPECT_TRUE(h.chooseOpenFile({}, path));
    EXPECT_EQ(path, QStringLiteral("/tmp/in.cfg"));
    EXPECT_TRUE(h.chooseSaveFile({}, path));
    EXPECT_EQ(path, QStringLiteral("/tmp/out.cfg"));
    EXPECT_TRUE(h.chooseFolder(QString(), path));
    EXPECT_EQ(path, QStringLiteral("/tmp/data"));
}

// The configured answer says model 1 while the caller asks with model 3. Protocol, address, port
// and meter number are taken from the answer, but the model stays the caller's.
TEST(ConsoleHost, ConnectionAnswerKeepsTheMetersModel)
{
    Streams s;
    ConsoleHost h(s.in, s.err);
    ConnectionChoice asked;
    asked.modelCode = 3;
    EXPECT_FALSE(h.chooseConnection(asked));
    ConnectionChoice given;
    given.modelCode = 1;
    given.protocol = 2;
    given.ipAddress = 0x7F000001;
    given.serverPort = 1502;
    given.meterId = 7;
    h.setConnectionAnswer(given);
    ASSERT_TRUE(h.chooseConnection(asked));
    EXPECT_EQ(asked.modelCode, 3);
    EXPECT_EQ(asked.protocol, 2);
    EXPECT_EQ(asked.ipAddress, 0x7F000001u);
    EXPECT_EQ(asked.serverPort, 1502);
    EXPECT_EQ(asked.meterId, 7);
    // Once cleared, the same request is refused again, as it was before an answer was set.
    h.clearConnectionAnswer();
    EXPECT_FALSE(h.chooseConnection(asked));
}

// The installed host is shared by the whole process, so the earlier one is remembered and put back
// at the end. It also has to be replaced before mine goes out of scope, or host() would refer to a
// destroyed object.
TEST(HostInstall, StandInIsAConsoleHostAndSetHostReplacesIt)
{
    Host* before = &host();
    Streams s;
    ConsoleHost mine(s.in, s.err);
    setHost(&mine);
    EXPECT_EQ(&host(), &mine);
    // Passing null does not leave the process without a host: host() then returns a ConsoleHost
    // that stands in.
    setHost(nullptr);
    EXPECT_NE(dynamic_cast<ConsoleHost*>(&host()), nullptr);
    setHost(before);
}
