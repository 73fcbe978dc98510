#pragma once
// Fault cases that run both against the pelion-sim program over a real link
// and against its meter in process (SimPeer): the fault lists, the tables of
// kinds, and the checks both forms make.
#include "common/program_run.h"
#include "common/scripted_host.h"
#include "meter/c3640.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace faults {

// Every fault kind of pelion-sim.
inline const std::vector<const char*> kKinds = {"drop", "delay", "truncate", "badcrc", "wrongslave", "exception", "close"};

// "rule@a,rule@a+1,...": the same fault on `count` requests in a row (the
// attempts of one request).
inline QString onRequests(const QString& rule, int first, int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QStringLiteral("%1@%2").arg(rule).arg(first + i);
    return items.join(QLatin1Char(','));
}

// The rule of a kind; a delay is `delayMs` long.
inline QString rule(const QString& kind, int delayMs)
{
    return kind == QLatin1String("delay") ? QStringLiteral("delay=%1").arg(delayMs) : kind;
}

struct Case {
    const char* kind;
    bool tcp;
};

inline std::vector<Case> onBothLinks(const std::vector<const char*>& kinds)
{
    std::vector<Case> cases;
    for (bool tcp : {true, false})
        for (const char* kind : kinds)
            cases.push_back({kind, tcp});
    return cases;
}

inline std::string nameOf(const Case& c) { return std::string(c.kind) + (c.tcp ? " over TCP" : " over a serial line"); }

// `pelion receive ... -o out` under a fault: a failure exits 1 within the
// connect's passes and writes nothing; a fault the retries get through
// leaves the file.
inline void expectReceiveOutcome(const ProgramRun& r, const QString& out, bool fails)
{
    if (fails) {
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_TRUE(r.err.contains("pelion: unable to connect to the meter")) << r.err.toStdString();
        EXPECT_LT(r.ms, 60000) << "the connect gives up within its passes";
    } else {
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(QFile::exists(out));
    }
}

// A 3640 whose live item (request 4) and path item's first try (8) meet a
// fault: the poll does not retry, a group get retries once, nobody is told.
inline void expectOneFaultRetriedByAGroupGet(C3640& m, const ScriptedHost& ui)
{
    EXPECT_FALSE(m.Poll(false));
    EXPECT_TRUE(ui.messages().isEmpty());
    // attention 5, system item 6
    SystemParams sys;
    EXPECT_TRUE(m.GetSystemParams(&sys, sizeof sys, true));
    // attention 7, path item 8 damaged, attention 9, path item 10
    PathParams p;
    EXPECT_TRUE(m.GetPathParams(&p, sizeof p, 0, true)) << ui.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(QLatin1Char('|')).toStdString();
}

}  // namespace faults
