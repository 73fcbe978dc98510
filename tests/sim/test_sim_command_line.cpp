// What pelion-sim makes of its command line and of a fault list.
#include "sim/sim_faults.h"
#include "sim/sim_options.h"

#include <gtest/gtest.h>
#include <set>

using namespace sim;

// The two parses cover both spellings, a value as the next argument and a value after an equals
// sign, and each checks one transport.
TEST(SimOptions, AcceptsTheDocumentedForms)
{
    QString error;
    auto o = parseSimOptions({"--model", "2930+", "--serial", "/tmp/p/ptyA", "--baud", "19200", "--parity", "even",
                              "--id", "7", "--state", "m.acd", "--faults", "drop@3,delay=200%10", "--seed", "42", "--pace"},
                             &error);
    ASSERT_TRUE(o) << error.toStdString();
    EXPECT_EQ(o->model, "2930+");
    EXPECT_FALSE(o->tcp);
    EXPECT_EQ(o->serialDevice, "/tmp/p/ptyA");
    EXPECT_EQ(o->baud, 19200);
    EXPECT_EQ(o->parity, Parity::Even);
    EXPECT_EQ(o->id, 7);
    EXPECT_EQ(o->stateFile, "m.acd");
    EXPECT_EQ(o->faults, "drop@3,delay=200%10");
    EXPECT_EQ(o->seed, 42u);
    EXPECT_TRUE(o->pace);

    o = parseSimOptions({"--model=2930", "--tcp=[::1]:0"}, &error);
    ASSERT_TRUE(o) << error.toStdString();
    EXPECT_TRUE(o->tcp);
    // The brackets are stripped from an IPv6 address; they are what separates its own colons from
    // the one before the port.
    EXPECT_EQ(o->tcpAddress, "::1");
    EXPECT_EQ(o->tcpPort, 0);
    // An option left out shows as -1 for the id and 0 for the baud rate. A given id of 0 is
    // refused, so neither default can be confused with an id the user chose.
    EXPECT_EQ(o->id, -1);
    EXPECT_EQ(o->baud, 0);
}

TEST(SimOptions, RefusesBadInputWithAReason)
{
    // Each list breaks one rule and is otherwise valid, so a refusal can be pinned to that rule.
    // The numbers sit just outside their ranges: port 65536 is one past 16 bits, and ids 0 and 248
    // flank 1 to 247.
    const QStringList cases[] = {
        {"--tcp", "127.0.0.1:0"},                                        // no model
        {"--model", "2930"},                                             // no transport
        {"--model", "2930", "--tcp", "127.0.0.1:0", "--serial", "/x"},  // both
        {"--model", "2930", "--tcp", "127.0.0.1"},                       // no port
        {"--model", "2930", "--tcp", "127.0.0.1:65536"},
        {"--model", "2930", "--tcp", "127.0.0.1:0", "--id", "0"},
        {"--model", "2930", "--tcp", "127.0.0.1:0", "--id", "248"},
        {"--model", "2930", "--serial", "/x", "--parity", "mark"},
        {"--model", "2930", "--serial", "/x", "--baud", "fast"},
        {"--model", "2930", "--tcp", "127.0.0.1:0", "--seed", "-1"},
        {"--model", "2930", "--tcp", "127.0.0.1:0", "--bogus"},
        {"--model", "2930", "--tcp"},
        {"--model", "2930", "--tcp", "127.0.0.1:0", "--save", ""},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // Declared inside the loop so that a message left by an earlier case cannot satisfy the
        // check for this one.
        QString error;
        EXPECT_FALSE(parseSimOptions(args, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    QString error, help;
    // Help also returns no options, so the empty error is what tells it apart from a refusal.
    EXPECT_FALSE(parseSimOptions({"--help"}, &error, &help));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(help.contains("--faults"));
}

TEST(SimFaults, ParsesRulesAndRefusesMalformedOnes)
{
    QString error;
    // In a rule, @ picks the nth request, % gives a chance and = carries the delay in
    // milliseconds. A space after a comma is accepted.
    auto plan = FaultPlan::parse("drop@3, delay=250@2,badcrc%12.5,wrongslave,exception@1,close@9,truncate%0", 1, &error);
    ASSERT_TRUE(plan) << error.toStdString();
    ASSERT_EQ(plan->rules().size(), 7u);
    EXPECT_EQ(plan->rules()[0].kind, FaultKind::Drop);
    EXPECT_EQ(plan->rules()[0].nth, 3);
    EXPECT_EQ(plan->rules()[1].delayMs, 250);
    EXPECT_EQ(plan->rules()[2].percent, 12.5);
    // A rule with neither @ nor % gets 100 percent, so it applies to every request.
    EXPECT_EQ(plan->rules()[3].percent, 100);

    // Requests count from 1, so drop@0 is refused. A delay must have a value, badcrc must not, and
    // @ and % exclude each other.
    for (const char* bad : {"dorp", "drop@0", "drop@x", "drop%101", "drop%-1", "delay", "delay=", "delay=-5",
                            "delay=9999999", "badcrc=3", "drop@2%5"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(FaultPlan::parse(bad, 1, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(FaultPlan::parse("", 1, &error));
}

TEST(SimFaults, NthRulesHitOnlyTheirRequestAndEffectsCombine)
{
    QString error;
    auto plan = FaultPlan::parse("drop@3,delay=100@2,badcrc@2,close@5", 1, &error);
    ASSERT_TRUE(plan);
    std::vector<FaultAction> seen;
    // The plan keeps its own count and each next() uses up one request, so seen[i] is the action
    // for request i + 1.
    for (int i = 0; i < 6; ++i)
        seen.push_back(plan->next());
    EXPECT_FALSE(seen[0].any());
    EXPECT_EQ(seen[1].delayMs, 100);
    EXPECT_TRUE(seen[1].badCheck);
    EXPECT_FALSE(seen[1].drop);
    EXPECT_TRUE(seen[2].drop);
    EXPECT_FALSE(seen[3].any());
    EXPECT_TRUE(seen[4].close);
    EXPECT_FALSE(seen[5].any());
    EXPECT_EQ(plan->requestCount(), 6);

    auto always = FaultPlan::parse("exception", 1, &error);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(always->next().exception);
}

// A rule aimed at one command counts only that command's requests; other
// commands pass untouched.
TEST(SimFaults, CommandRulesCountOnlyTheirCommand)
{
    QString error;
    // The number after the colon is the command, and @ then counts within that command.
    auto plan = FaultPlan::parse("drop:20@1,drop:20@2,truncate:4", 1, &error);
    ASSERT_TRUE(plan) << error.toStdString();
    EXPECT_EQ(plan->rules()[0].command, 20);
    EXPECT_EQ(plan->rules()[2].command, 4);
    // attention, system write, attention, system write (retry), attention, system write
    const int commands[] = {0, 20, 0, 20, 0, 20, 4, 4, 21};
    // Command 20 sits at indexes 1, 3 and 5. The rules take its first and second request, so 1 and
    // 3 are dropped and 5 passes, although 5 is the sixth request overall.
    std::vector<FaultAction> seen;
    for (int c : commands)
        seen.push_back(plan->next(c));
    EXPECT_FALSE(seen[0].any());
    EXPECT_TRUE(seen[1].drop);
    EXPECT_FALSE(seen[2].any());
    EXPECT_TRUE(seen[3].drop);
    EXPECT_FALSE(seen[5].any()) << "the third write gets through";
    EXPECT_TRUE(seen[6].truncate);
    EXPECT_TRUE(seen[7].truncate);
    EXPECT_FALSE(seen[8].any());
    // The total still includes requests that no rule matched.
    EXPECT_EQ(plan->requestCount(), 9);

    for (const char* bad : {"drop:", "drop:x@1", "drop:256", "drop:-1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(FaultPlan::parse(bad, 1, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(SimFaults, PercentRulesFollowTheSeed)
{
    QString error;
    // Every call builds a fresh plan, so runs with equal seeds start from the same state. The 0
    // and 100 percent rules check both ends of the range on each request.
    auto pattern = [&](uint64_t seed) {
        auto plan = FaultPlan::parse("drop%30,badcrc%0,truncate%100", seed, &error);
        std::vector<bool> drops;
        for (int i = 0; i < 2000; ++i) {
            const FaultAction a = plan->next();
            EXPECT_FALSE(a.badCheck);
            EXPECT_TRUE(a.truncate);
            drops.push_back(a.drop);
        }
        return drops;
    };
    const auto a = pattern(11), b = pattern(11), c = pattern(12);
    EXPECT_EQ(a, b) << "same seed, same requests hit";
    EXPECT_NE(a, c);
    // With 2000 draws at 30 percent the standard deviation is about 20, so the limits lie nearly
    // five deviations from 600.
    const auto hits = std::count(a.begin(), a.end(), true);
    EXPECT_GT(hits, 500);   // 30 % of 2000 is 600; far outside chance otherwise
    EXPECT_LT(hits, 700);
}
