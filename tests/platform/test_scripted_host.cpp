// The tests' host: order of what it saw, its queues, and that an unexpected
// question fails the test that asked it.
#include "common/scripted_host.h"
#include "common/test_env.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

TEST(ScriptedHostTest, RecordsInOrderAndAnswersFromQueues)
{
    // A ScriptedHost installs itself as the current host when built and puts the former one back
    // when destroyed. The inner block ends its life early so that the last check can see this.
    Host* before = &host();
    {
        ScriptedHost h;
        EXPECT_EQ(&host(), &h);
        // Answers are used first in, first out: "Save?" gets the yes and "Again?" gets the no,
        // whatever other calls come between them.
        h.answerYes();
        h.answerNo();
        h.queueOpenFile(QStringLiteral("/tmp/a.cfg"));
        // An empty optional plays the user cancelling the dialog, so chooseSaveFile() returns
        // false.
        h.queueSaveFile(std::nullopt);
        host().setStatusText(QStringLiteral("Retrieving"));
        EXPECT_TRUE(host().askYesNo(QStringLiteral("Save?")));
        host().message(QStringLiteral("Done"));
        EXPECT_FALSE(host().askYesNo(QStringLiteral("Again?")));
        QString path;
        EXPECT_TRUE(host().chooseOpenFile({QStringLiteral("Open"), QStringLiteral("Text Files (*.cfg)|*.cfg||"), {}, {}}, path));
        EXPECT_EQ(path, QStringLiteral("/tmp/a.cfg"));
        EXPECT_FALSE(host().chooseSaveFile({QStringLiteral("Save"), {}, {}, {}}, path));
        host().showHelp(QStringLiteral("connect"));

        using K = ScriptedHost::Kind;
        // Only the kinds are compared, which pins the order across different sorts of calls, not
        // just within one queue.
        std::vector<K> kinds;
        for (const auto& e : h.events())
            kinds.push_back(e.kind);
        EXPECT_EQ(kinds, (std::vector<K>{K::Status, K::Question, K::Message, K::Question, K::OpenFile, K::SaveFile, K::Help}));
        EXPECT_EQ(h.questions(), (QStringList{QStringLiteral("Save?"), QStringLiteral("Again?")}));
        EXPECT_EQ(h.lastStatus(), QStringLiteral("Retrieving"));
        // The cancelled save request is recorded as well as the accepted open request, which makes
        // two.
        ASSERT_EQ(h.fileRequests().size(), 2u);
        EXPECT_EQ(h.fileRequests()[0].filter, QStringLiteral("Text Files (*.cfg)|*.cfg||"));
        // Yes, no, one open file and one save file were queued, and each was used up.
        EXPECT_EQ(h.pendingAnswers(), 0u);
    }
    EXPECT_EQ(&host(), before);
}

TEST(ScriptedHostTest, UnexpectedQuestionsAndDialogsFailTheTest)
{
    ScriptedHost h;
    // Starts as true, so the later check proves that an unexpected question also returns false.
    // The macro catches the failure raised inside it and looks for the given text.
    bool answer = true;
    EXPECT_NONFATAL_FAILURE(answer = host().askYesNo(QStringLiteral("Overwrite?")), "unexpected question: Overwrite?");
    EXPECT_FALSE(answer);
    QString path;
    EXPECT_NONFATAL_FAILURE(host().chooseFolder(QStringLiteral("Choose a folder"), path), "unexpected folder dialog");
    ConnectionChoice c;
    EXPECT_NONFATAL_FAILURE(host().chooseConnection(c), "unexpected connection dialog");
}

TEST(ScriptedHostTest, ConnectionAnswerKeepsTheModel)
{
    ScriptedHost h;
    ConnectionChoice answer;
    // Model 9 is queued but the caller asks with model 2. The answer must fill in protocol 1 and
    // port 4 and leave the caller's model alone.
    answer.modelCode = 9;
    answer.protocol = 1;
    answer.portNumber = 4;
    h.queueConnection(answer);
    h.queueConnection(std::nullopt);
    ConnectionChoice asked;
    asked.modelCode = 2;
    asked.serverPort = 502;
    ASSERT_TRUE(host().chooseConnection(asked));
    EXPECT_EQ(asked.modelCode, 2);
    EXPECT_EQ(asked.protocol, 1);
    EXPECT_EQ(asked.portNumber, 4);
    ASSERT_EQ(h.connectionRequests().size(), 1u);
    // The request keeps what the caller passed in, here server port 502.
    EXPECT_EQ(h.connectionRequests()[0].serverPort, 502);
    EXPECT_FALSE(host().chooseConnection(asked));
}

TEST(TestEnvironment, EachProcessHasPrivateFolders)
{
    // The folders must lie below the parent of the process folder. The slash added in the check
    // keeps a sibling whose name merely starts the same from passing.
    const QString root = QFileInfo(testenv::processDir()).absolutePath();
    for (const char* var : {"TMPDIR", "HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"}) {
        const QString value = qEnvironmentVariable(var);
        EXPECT_TRUE(value.startsWith(root + QLatin1Char('/'))) << var << "=" << value.toStdString();
        EXPECT_TRUE(QFileInfo(value).isDir()) << var;
    }
    // The struct keyword is needed because stat is also the name of the function called next.
    struct stat st {};
    ASSERT_EQ(stat(qPrintable(qEnvironmentVariable("XDG_RUNTIME_DIR")), &st), 0);
    // The mask drops the file type bits. A runtime directory must be open to its owner alone,
    // hence 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(QDir::homePath(), qEnvironmentVariable("HOME"));
    // Calls without a name must not share a folder, or tests would see each other's files.
    const QString a = testenv::freshDir(), b = testenv::freshDir();
    EXPECT_NE(a, b);
    EXPECT_TRUE(QDir(a).isEmpty());
}
