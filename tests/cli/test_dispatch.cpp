// The verb table and the dispatch of pelion, in process.
#include "cli/cli_common.h"
#include "cli/command_line.h"
#include "cli/verb_registry.h"
#include "platform/host.h"

#include <gtest/gtest.h>

namespace {
// The verb runs inside runCommandLine(), so record() leaves what it saw in these globals for the
// test to read afterwards.
QStringList g_seen;
std::optional<bool> g_answerSeen;
bool g_verboseSeen = false;

// Reads the answer and verbosity from the console host while the verb is running, which is when
// the common options must already be in force. An argument "fail" selects the failing exit code,
// so one verb serves both outcomes.
int record(const QStringList& args)
{
    g_seen = args;
    g_answerSeen = consoleHost().answer();
    g_verboseSeen = consoleHost().verbose();
    return args.contains(QStringLiteral("fail")) ? ExitFailed : ExitOk;
}

// Being a namespace-scope object, this registers zz-echo during static initialisation, before any
// test runs.
const VerbRegistration reg({QStringLiteral("zz-echo"), QStringLiteral("zz-echo [ARGS]"), QStringLiteral("records its arguments"), &record});

// runCommandLine() leaves the console host installed, so the fixture remembers the host it found
// and puts it back after each test.
struct CliDispatch : ::testing::Test {
    Host* previous = nullptr;
    void SetUp() override
    {
        previous = &host();
        // A marker instead of an empty list, because a verb run without arguments would also
        // record an empty list.
        g_seen = {QStringLiteral("not run")};
        g_answerSeen.reset();
        g_verboseSeen = false;
    }
    void TearDown() override { setHost(previous); }
};
}

TEST(VerbRegistry, SortedByNameAndReplacedByName)
{
    // Registered out of order and with one name twice, to exercise both sorting and replacement.
    // The table is shared by the whole process, so these verbs stay in it after the test.
    registerVerb({QStringLiteral("zz-b"), QStringLiteral("zz-b"), QStringLiteral("first"), [](const QStringList&) { return 0; }});
    registerVerb({QStringLiteral("zz-a"), QStringLiteral("zz-a"), QStringLiteral("a"), [](const QStringList&) { return 0; }});
    registerVerb({QStringLiteral("zz-b"), QStringLiteral("zz-b"), QStringLiteral("second"), [](const QStringList&) { return 7; }});
    const std::vector<Verb>& verbs = registeredVerbs();
    // Strictly less, so this proves that no name occurs twice as well as that the order is right.
    for (size_t i = 1; i < verbs.size(); ++i)
        EXPECT_LT(verbs[i - 1].name, verbs[i].name);
    ASSERT_NE(findVerb(QStringLiteral("zz-b")), nullptr);
    EXPECT_EQ(findVerb(QStringLiteral("zz-b"))->summary, QStringLiteral("second"));
    EXPECT_EQ(findVerb(QStringLiteral("zz-b"))->run({}), 7);
    EXPECT_EQ(findVerb(QStringLiteral("nope")), nullptr);
}

TEST_F(CliDispatch, CommonOptionsAreTakenAnywhereBeforeDoubleDash)
{
    // The options are picked out on both sides of the verb. From "--" on, everything reaches the
    // verb untouched, including the "--" itself, so the last "--no" does not clash with "--yes".
    EXPECT_EQ(runCommandLine({QStringLiteral("--yes"), QStringLiteral("zz-echo"), QStringLiteral("a"),
                              QStringLiteral("-v"), QStringLiteral("b"), QStringLiteral("--"), QStringLiteral("--no")}),
              ExitOk);
    EXPECT_EQ(g_seen, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("--"), QStringLiteral("--no")}));
    EXPECT_EQ(g_answerSeen, std::optional<bool>(true));
    EXPECT_TRUE(g_verboseSeen);
    EXPECT_EQ(&host(), &consoleHost());

    // A second run in the same process must start afresh: the answer changes to no, and the
    // earlier -v is no longer in force.
    EXPECT_EQ(runCommandLine({QStringLiteral("zz-echo"), QStringLiteral("--no")}), ExitOk);
    EXPECT_EQ(g_answerSeen, std::optional<bool>(false));
    EXPECT_FALSE(g_verboseSeen);
}

TEST_F(CliDispatch, ExitCodes)
{
    struct Case { QStringList args; int code; bool verbRuns; };
    // The last column tells whether the verb itself ran. Help for a verb succeeds without running
    // it, and a usage error is found before it is called.
    const Case cases[] = {
        {{}, ExitUsage, false},
        {{QStringLiteral("--help")}, ExitOk, false},
        {{QStringLiteral("--version")}, ExitOk, false},
        {{QStringLiteral("help"), QStringLiteral("zz-echo")}, ExitOk, false},
        {{QStringLiteral("help"), QStringLiteral("no-such")}, ExitUsage, false},
        {{QStringLiteral("no-such")}, ExitUsage, false},
        {{QStringLiteral("--bogus")}, ExitUsage, false},
        {{QStringLiteral("--yes"), QStringLiteral("--no"), QStringLiteral("zz-echo")}, ExitUsage, false},
        {{QStringLiteral("zz-echo"), QStringLiteral("--help")}, ExitOk, false},
        {{QStringLiteral("zz-echo"), QStringLiteral("x")}, ExitOk, true},
        {{QStringLiteral("zz-echo"), QStringLiteral("fail")}, ExitFailed, true},
    };
    for (const Case& c : cases) {
        // Set again for each case, or the arguments left by an earlier run would pass for this
        // one's.
        g_seen = {QStringLiteral("not run")};
        EXPECT_EQ(runCommandLine(c.args), c.code) << c.args.join(' ').toStdString();
        EXPECT_EQ(g_seen != QStringList{QStringLiteral("not run")}, c.verbRuns) << c.args.join(' ').toStdString();
    }
}

TEST(CliOptions, TakeOptionForms)
{
    // One error string serves the three calls below, so a single check covers them all.
    QString error;
    QStringList args{QStringLiteral("--model"), QStringLiteral("3640"), QStringLiteral("file.cfg"),
                     QStringLiteral("--tcp=127.0.0.1:502"), QStringLiteral("--"), QStringLiteral("--seed"), QStringLiteral("1")};
    // Taking an option removes it together with its value, in the two-word form as well as the "="
    // form. What is left in args is checked at the end.
    EXPECT_EQ(takeOption(args, QStringLiteral("--model"), error), std::optional<QString>(QStringLiteral("3640")));
    EXPECT_EQ(takeOption(args, QStringLiteral("--tcp"), error), std::optional<QString>(QStringLiteral("127.0.0.1:502")));
    EXPECT_EQ(takeOption(args, QStringLiteral("--seed"), error), std::nullopt); // after "--" it is an argument
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(args, (QStringList{QStringLiteral("file.cfg"), QStringLiteral("--"), QStringLiteral("--seed"), QStringLiteral("1")}));

    // An option without its value gives nullopt, just as an absent one does. Only the error text
    // tells the two apart.
    QStringList dangling{QStringLiteral("x"), QStringLiteral("--baud")};
    EXPECT_EQ(takeOption(dangling, QStringLiteral("--baud"), error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());

    QStringList flags{QStringLiteral("--force"), QStringLiteral("y")};
    EXPECT_TRUE(takeFlag(flags, QStringLiteral("--force")));
    // The first call removed the flag, so the second no longer finds it.
    EXPECT_FALSE(takeFlag(flags, QStringLiteral("--force")));
    EXPECT_EQ(flags, QStringList{QStringLiteral("y")});

    EXPECT_EQ(parseInteger(QStringLiteral("502"), 1, 65535), std::optional<long long>(502));
    // 0 and 65536 lie just outside the range. The whole text must be a decimal number, so trailing
    // letters, an empty string and a hex prefix are refused too.
    for (const char* bad : {"0", "65536", "12a", "", "-1", "0x10"})
        EXPECT_EQ(parseInteger(QString::fromLatin1(bad), 1, 65535), std::nullopt) << bad;
}
