// The 3640 meter object against pelion-sim's own 3640 and fault plan, in
// process over the scripted link on virtual time: every fault kind over TCP
// and a serial line, where the 300 ms frame spacing and the timeouts cost
// nothing. The e2e suites keep one real-time case per fault kind.
#include "common/fault_cases.h"
#include "sim3640_session.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using faults::Case;
using faults::nameOf;
using faults::onBothLinks;

// Each fault kind on both tries of the system item: ReceiveAll fails with
// the step's message, in bounded time, the object keeps its data, and (but
// for a meter that is always late) the link serves the next request.
void everyFaultKindFailsAReceiveCleanly(const Case& c)
{
    Sim3640Session s(c.tcp);
    // Requests 1 and 2 are connect's attention and resume; then attention 3,
    // system item 4, attention 5, system item 6. A late reply shifts the
    // count (the extra attention tries), so a delay hits every request:
    // attentions still make it in time, the items do not.
    const QString kind = QString::fromLatin1(c.kind);
    const bool always = kind == QLatin1String("delay");
    const QString list = always ? QStringLiteral("delay=1500") : QStringLiteral("%1@4,%1@6").arg(kind);
    ASSERT_TRUE(s.start({"--faults", list})) << s.error().toStdString();
    C3640& m = *s.meter;
    const auto before = Sim3640Session::imageOf(m);
    const int64_t t0 = TickCount();
    EXPECT_FALSE(m.ReceiveAll());
    EXPECT_LT(TickCount() - t0, 30000);
    EXPECT_EQ(s.ui.messages(), QStringList{"Unable to Get System Parameters\nCheck connection"});
    EXPECT_EQ(Sim3640Session::imageOf(m), before);
    EXPECT_FALSE(m.parametersValid());
    if (!always) {
        // Nothing of the damaged replies is left to be taken for the next one.
        SystemParams sys;
        EXPECT_TRUE(m.GetSystemParams(&sys, sizeof sys, true)) << s.ui.messages().join("|").toStdString();
    }
}

// One damaged reply: the live poll does not retry it, a group get does.
void oneFaultIsRetriedAway(const Case& c)
{
    Sim3640Session s(c.tcp);
    // The live item (request 4) fails once, and the path item's first try (8).
    ASSERT_TRUE(s.start({"--faults", QStringLiteral("%1@4,%1@8").arg(QLatin1String(c.kind))})) << s.error().toStdString();
    faults::expectOneFaultRetriedByAGroupGet(*s.meter, s.ui);
    EXPECT_EQ(s.sim.requests(), 10) << "one retry, no more";
}

}  // namespace

TEST(FaultMatrix3640, EveryFaultKindFailsAReceiveCleanly)
{
    for (const Case& c : onBothLinks(faults::kKinds)) {
        SCOPED_TRACE(nameOf(c));
        everyFaultKindFailsAReceiveCleanly(c);
    }
}

// A late reply shifts the request count this case is written for: no delay.
TEST(FaultMatrix3640, OneFaultIsRetriedAwayByAGroupGetButNotByThePoll)
{
    for (const Case& c : onBothLinks({"drop", "truncate", "badcrc", "wrongslave", "exception", "close"})) {
        SCOPED_TRACE(nameOf(c));
        oneFaultIsRetriedAway(c);
    }
}
