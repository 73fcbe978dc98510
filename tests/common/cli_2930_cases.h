/*
 * Runs the receive, send, poll, clock and version verbs against a simulated meter through an
 * abstract Backend, so the same checks serve each way of running them. A case starts the simulator
 * first, then adds link() to the arguments of each pelion call so that the call reaches it.
 * Parameter files are written and read back through the program's own meter classes, and two
 * marker values, a volume scaling and a relay delay, show whether data survived the trip. Files of
 * a case live in the backend's work folder.
 */
#pragma once
// Cases of pelion's meter verbs for the 2930 family, written once and run in
// two places: as the program against pelion-sim over loopback TCP or a pty
// (tests/e2e/test_cli_2930.cpp) and in process against the simulator's meter
// on the scripted link (tests/cli/test_meter_verbs_scripted.cpp).
#include "common/program_run.h"
#include "common/test_env.h"
#include "link/comm_center.h"
#include "meter/c2930mb.h"
#include "meter/c2930p.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace cli2930 {

// Where a case runs: a simulator, the link options that reach it, pelion.
class Backend {
public:
    virtual ~Backend() = default;
    // Starts the simulator (pelion-sim's arguments after the transport).
    virtual bool startSim(const QString& model, bool tcp, const QStringList& extra) = 0;
    virtual QString simError() const = 0;
    // --model and the link options that reach the simulator.
    virtual QStringList link() const = 0;
    virtual ProgramRun pelion(const QStringList& args) = 0;
    // Whether the simulator said `text` on stderr (waiting for it if it is a program).
    virtual bool simSaid(const QString& text) = 0;

    QString path(const QString& name) const { return work + QLatin1Char('/') + name; }
    // Made once when the backend is constructed, so files that one step of a case writes through
    // path() are there for the next.
    QString work = testenv::freshDir(QStringLiteral("cli"));
};

struct Transport {
    const char* model;
    bool tcp;
};

// GoogleTest accepts only letters, digits and underscores in a parameter name, so the plus sign is
// spelled out: "2930+" over a serial line becomes "2930plus_serial".
inline std::string nameOf(const Transport& t)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(t.model), t.tcp ? "tcp" : "serial").replace("+", "plus").toStdString();
}

// The meter is given a plain pointer to center. Callers declare the center before the meter, so it
// is destroyed after it.
inline std::unique_ptr<C2930MB> meterObject(bool plus, CCommCenter* center)
{
    if (plus)
        return std::make_unique<C2930P>(center);
    return std::make_unique<C2930MB>(center);
}

// A parameter file with values that no default has.
inline QString writeState(const QString& file, bool plus, float volScaling, int relayDelay)
{
    CCommCenter center;
    const std::unique_ptr<C2930MB> meter = meterObject(plus, &center);
    SystemParams sys;
    // Reading the whole record first and changing one field keeps the other settings as the meter
    // object had them. The relay below is handled the same way.
    meter->GetSystemParams(&sys, sizeof sys, false);
    sys.VolScaling = volScaling;
    meter->SetSystemParams(&sys, sizeof sys, false);
    RelayParams relay;
    meter->GetRelayParams(&relay, sizeof relay, 11, false);
    relay.Delay = relayDelay;
    meter->SetRelayParams(&relay, sizeof relay, 11, false);
    // A failed save marks the test as failed but does not stop it, and the path is returned either
    // way so that the call can stand inside an argument list.
    EXPECT_TRUE(meter->SaveBinary(file, 0));
    return file;
}

struct Loaded {
    float volScaling = 0;
    int relayDelay = 0;
};

inline Loaded load(const QString& file, bool plus)
{
    CCommCenter center;
    const std::unique_ptr<C2930MB> meter = meterObject(plus, &center);
    // Only a name ending in lower-case .cfg is read as text; any other name is loaded as binary.
    const bool ok = file.endsWith(QLatin1String(".cfg")) ? meter->ReadTextFile(file) : meter->LoadBinary(file, 0);
    EXPECT_TRUE(ok) << file.toStdString();
    SystemParams sys;
    meter->GetSystemParams(&sys, sizeof sys, false);
    RelayParams relay;
    // Index 11 must match the one in writeState, or the delay compared would belong to a relay
    // that was never changed.
    meter->GetRelayParams(&relay, sizeof relay, 11, false);
    return {sys.VolScaling, relay.Delay};
}

// First proves that receive fetches the simulator's state, then that send replaces it. The state
// starts as 123.5 and 77 and the file to send holds 9.25 and 5, so old and new values cannot be
// confused.
inline void receiveSendAndReceiveBack(Backend& b, const Transport& t)
{
    const bool plus = QLatin1String(t.model) == QLatin1String("2930+");
    ASSERT_TRUE(b.startSim(t.model, t.tcp, {"--state", writeState(b.path("state.acd"), plus, 123.5f, 77)}))
        << b.simError().toStdString();

    for (const char* out : {"got.cfg", "got.acd"}) {
        const ProgramRun r = b.pelion(QStringList{"receive"} + b.link() + QStringList{"-o", b.path(out)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Connection to meter confirmed"));
        const Loaded got = load(b.path(out), plus);
        // Exact comparison is sound because 123.5 and 9.25 are sums of powers of two, which a
        // float holds without rounding.
        EXPECT_EQ(got.volScaling, 123.5f) << out;
        EXPECT_EQ(got.relayDelay, 77) << out;
    }

    // Without --yes (and without a terminal) the question is answered No.
    writeState(b.path("new.acd"), plus, 9.25f, 5);
    ProgramRun r = b.pelion(QStringList{"send"} + b.link() + QStringList{b.path("new.acd")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Sending parameters will erase the current parameters."));

    r = b.pelion(QStringList{"send", "--yes"} + b.link() + QStringList{b.path("new.acd")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    if (plus) {
        EXPECT_TRUE(b.simSaid("dsp"));
    }

    // A fresh receive shows what the meter now holds, which the exit code of send alone would not.
    // The -v brings out the register message checked below.
    r = b.pelion(QStringList{"-v", "receive"} + b.link() + QStringList{"-o", b.path("back.cfg")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Retrieving block at register 869"));
    const Loaded back = load(b.path("back.cfg"), plus);
    EXPECT_EQ(back.volScaling, 9.25f);
    EXPECT_EQ(back.relayDelay, 5);
}

inline void pollClockAndVersion(Backend& b, const Transport& t)
{
    ASSERT_TRUE(b.startSim(t.model, t.tcp, {})) << b.simError().toStdString();

    ProgramRun r = b.pelion(QStringList{"poll"} + b.link() + QStringList{"--json", "--count", "2", "--interval", "50"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // With --json each poll prints one line holding a complete object, so --count 2 must give two
    // lines that parse separately.
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines) {
        QJsonParseError e;
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8(), &e).object();
        ASSERT_EQ(e.error, QJsonParseError::NoError) << line.toStdString();
        EXPECT_EQ(o["SectionFlow"].toArray().size(), 5);
        EXPECT_EQ(o["PathVelocity"].toArray().size(), 10);
        EXPECT_EQ(o["LevelStatus"].toArray().size(), 8);
        EXPECT_TRUE(o["TotalFlow"].isDouble());
        EXPECT_FALSE(o.contains("PathWord"));
        // The simulator's first section runs: valid status and a flow.
        EXPECT_EQ(o["SectionStatus"].toArray()[0].toInt() & 1, 1);
        EXPECT_NE(o["SectionFlow"].toArray()[0].toDouble(), 0.0);
    }

    r = b.pelion(QStringList{"poll"} + b.link() + QStringList{"--fields"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith("Poll 1\nSectionFlow: "));

    r = b.pelion(QStringList{"clock"} + b.link() + QStringList{"--set", "03/15/2024 14:05:09"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The seconds are left out because the clock may tick between setting and printing. The later
    // reading drops the last minute digit as well, so anything from 14:00 to 14:09 passes.
    EXPECT_TRUE(r.out.startsWith("03/15/2024 14:05:")) << r.out.toStdString();
    r = b.pelion(QStringList{"clock"} + b.link());
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith("03/15/2024 14:0")) << r.out.toStdString();

    r = b.pelion(QStringList{"version"} + b.link());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    bool number = false;
    r.out.trimmed().toDouble(&number);
    EXPECT_TRUE(number) << r.out.toStdString();
}

}  // namespace cli2930
