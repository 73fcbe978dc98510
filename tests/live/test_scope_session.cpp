// Scope mode as a sequence over a real C3640 talking to the simulated meter
// in this process, in virtual time: entering (what is kept, what changes and
// where), sweeps of two paths (the section group once per path change),
// the sweep's failures, the restore of exactly the set received on entry
// (from the temporary file or, when that is gone or changed, from memory),
// a failed restore and its retry, and a temporary file an earlier run left.
#include "common/test_env.h"
#include "live/scope_session.h"
#include "live/scope_test_support.h"
#include "params/param_compare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

namespace {

using Fault = InProcess3640::Fault;

const QString kWaveformFailed =
    QStringLiteral("Communication Problems\n\nUnable to retrieve Waveform data\n\nCommunication Problems");
const QString kPollFailed =
    QStringLiteral("Communication Problems\n\nNot able to acquire current variable data\n\nCommunication Problems");
const QString kPathFailed = QStringLiteral("Communication Problems\n\nUnable to set path number\n\nCommunication Problems");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList labelsOf(const QList<ParamDifference>& diffs)
{
    QStringList out;
    for (const ParamDifference& d : diffs)
        out << d.leftLine() + QStringLiteral(" / ") + d.right;
    return out;
}

class ScopeSession : public testing::Test, protected scopetest::Connected3640 {
protected:
    void SetUp() override
    {
        folder = testenv::freshDir(QStringLiteral("start"));
        temp = folder + QStringLiteral("/TempScopePar.acd");
        // The plant's three sections in open-channel operation, with the
        // clock given in hertz as a file gives it.
        ParameterSet& p = peer.device.params();
        p = scopetest::plantSet();
        SystemParams sys = p.system();
        sys.SysClock = 5000000.0f;
        p.setSystem(sys);
        original = p;
        ASSERT_TRUE(connect());
    }

    int writes() const
    {
        return int(std::count_if(peer.commands.begin(), peer.commands.end(),
                                 [](int c) { return c >= block::WriteFlowMeterId && c <= block::WriteClock; }));
    }
    // The meter holds what it held before scope mode, group for group.
    void expectMeterAsOriginally()
    {
        EXPECT_EQ(labelsOf(compareParameters(original, peer.device.params())), QStringList{});
        EXPECT_EQ(FlowMeterIdText(peer.device.params()), QStringLiteral("PLANT-3"));
    }

    QString folder, temp;
    ParameterSet original{Family::F3640};
};

TEST_F(ScopeSession, EnterSweepTwoPathsRestoreAndReceiveAgain)
{
    CScopeSession s(meter, temp);
    ASSERT_TRUE(s.enter()) << ui.messages().join('|').toStdString();
    EXPECT_TRUE(s.entered());
    EXPECT_EQ(ui.messages(), QStringList{});
    EXPECT_EQ(writes(), 0) << "entering sends nothing";
    EXPECT_TRUE(ui.statusTexts().contains(QStringLiteral("Setting flowmeter to Pipe operation")));
    // The object has one path at a time ahead of it and pipe operation.
    for (int sec = 0; sec < 4; ++sec)
        EXPECT_EQ(meter.params().record<SectionParams>(sec).PathEnable, 0) << sec;
    EXPECT_EQ(meter.params().system().PipeOC, 0);
    // The set received is in the temporary file and in memory, byte for byte.
    EXPECT_EQ(readAll(temp), s.savedSet());
    ParameterSet kept(Family::F3640);
    ASSERT_TRUE(loadBinary(kept, ModelCode::M3640, temp));
    EXPECT_EQ(labelsOf(compareParameters(original, kept)), QStringList{});

    ui.clear();
    CScopeSession::Sweep r = s.sweep(1, 1, 0);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.pathChanged);
    EXPECT_EQ(ui.statusTexts(), (QStringList{"Setting Path Enable", "Acquiring Waveform Data",
                                             "Requesting Measurement Data", "Ready..."}));
    EXPECT_EQ(sent(block::WriteSections), 1);
    EXPECT_EQ(peer.device.params().record<SectionParams>(0).PathEnable, 0x1);
    for (int sec = 1; sec < 4; ++sec)
        EXPECT_EQ(peer.device.params().record<SectionParams>(sec).PathEnable, 0) << sec;
    // 5 MHz: 0.2 us a sample, a window of 100 us around the path's mean travel time.
    ASSERT_TRUE(s.hasTrace());
    const ScopeTrace& t = s.trace();
    EXPECT_NEAR(t.times[1] - t.times[0], 0.2, 1e-9);
    EXPECT_NEAR(t.window.end - t.window.start, 100.0, 1e-9);
    const double mean = (double(meter.GetForwardTravel(0, 0)) + double(meter.GetReverseTravel(0, 0))) / 2 * 1e6;
    EXPECT_NEAR((t.window.start + t.window.end) / 2, mean, 1e-6);
    EXPECT_NEAR(s.readouts().velocity, meter.GetPathVelocity(0, 0), 1e-6);
    EXPECT_NEAR(s.readouts().deltaNs, double(meter.GetDeltaTime(0, 0)) * 1e9, 1e-3);
    for (double v : t.forward)
        ASSERT_TRUE(v >= 0.0 && v <= 5.0);

    // The same path again, at zoom 4 and as the envelope: no section group.
    r = s.sweep(1, 4, 1);
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.pathChanged);
    EXPECT_EQ(sent(block::WriteSections), 1);
    EXPECT_NEAR(s.trace().window.end - s.trace().window.start, 400.0, 1e-9);
    // Path 3: the group once more, with path 3 alone in section 1.
    EXPECT_TRUE(s.sweep(3, 1, 0).pathChanged);
    EXPECT_FALSE(s.sweep(3, 1, 0).pathChanged);
    EXPECT_EQ(sent(block::WriteSections), 2);
    EXPECT_EQ(peer.device.params().record<SectionParams>(0).PathEnable, 0x4);
    EXPECT_EQ(s.lastPath(), 3);
    EXPECT_EQ(ui.messages(), QStringList{});

    ui.clear();
    peer.commands.clear();
    ASSERT_TRUE(s.restore()) << ui.messages().join('|').toStdString();
    EXPECT_EQ(ui.messages(), QStringList{});
    EXPECT_TRUE(ui.statusTexts().contains(QStringLiteral("Restoring Flowmeter Parameters")));
    EXPECT_EQ(peer.commands.back(), block::Resume);
    EXPECT_FALSE(s.entered());
    EXPECT_TRUE(s.restored());
    EXPECT_FALSE(QFileInfo::exists(temp)) << "removed once the meter has its set back";
    expectMeterAsOriginally();
    // Received again, the meter object agrees with the set from before.
    ASSERT_TRUE(meter.ReceiveAll());
    EXPECT_EQ(labelsOf(compareParameters(original, meter.params())), QStringList{});
    EXPECT_FALSE(s.sweep(1, 1, 0).ok()) << "no sweeps once scope mode is left";
}

TEST_F(ScopeSession, SweepFailuresSayWhatFailedAndARefusedPathIsSentAgain)
{
    CScopeSession s(meter, temp);
    ASSERT_TRUE(s.enter());
    ASSERT_TRUE(s.sweep(2, 1, 0).ok());
    const ScopeTrace before = s.trace();

    // Same path: attention, waveform, attention, live item. The waveform is lost.
    ui.clear();
    peer.faultAt(peer.requests + 2, Fault::Drop);
    CScopeSession::Sweep r = s.sweep(2, 1, 0);
    EXPECT_FALSE(r.waveformValid);
    EXPECT_TRUE(r.dataValid);
    EXPECT_EQ(ui.messages(), QStringList{kWaveformFailed});
    EXPECT_EQ(s.trace().forward, before.forward) << "the last waveform stays";

    ui.clear();
    peer.faultAt(peer.requests + 4, Fault::BadChecksum);
    r = s.sweep(2, 1, 0);
    EXPECT_TRUE(r.waveformValid);
    EXPECT_FALSE(r.dataValid);
    EXPECT_EQ(ui.messages(), QStringList{kPollFailed});

    // A new path the meter does not take: the sweep ends there, and the next
    // sweep asks for the path again.
    ui.clear();
    peer.faultItems(Fault::Drop);
    const int groups = sent(block::WriteSections);
    r = s.sweep(5, 1, 0);
    EXPECT_TRUE(r.pathFailed);
    EXPECT_FALSE(r.waveformValid);
    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_EQ(ui.messages().last(), kPathFailed);
    EXPECT_EQ(sent(block::Waveform), 2 + 1) << "no waveform after a refused path";
    peer.clearFaults();
    ui.clear();
    r = s.sweep(5, 1, 0);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.pathChanged);
    EXPECT_GT(sent(block::WriteSections), groups + 2);
    EXPECT_EQ(peer.device.params().record<SectionParams>(0).PathEnable, 0x10);
    ASSERT_TRUE(s.restore());
    expectMeterAsOriginally();
}

TEST_F(ScopeSession, AFailedRestoreSaysHowToRetryAndTheSecondSucceeds)
{
    CScopeSession s(meter, temp);
    ASSERT_TRUE(s.enter());
    ASSERT_TRUE(s.sweep(1, 1, 0).ok());
    ui.clear();
    peer.faultItems(Fault::Drop);
    EXPECT_FALSE(s.restore());
    ASSERT_FALSE(ui.messages().isEmpty());
    EXPECT_EQ(ui.messages().last(), CScopeSession::restoreFailedText());
    EXPECT_TRUE(ui.messages().last().startsWith(
        QStringLiteral("Communication Problems\n\nUnable to restore Flowmeter Parameters\n\nCommunication Problems")));
    EXPECT_TRUE(s.entered());
    EXPECT_FALSE(s.restored());
    EXPECT_EQ(readAll(temp), s.savedSet()) << "the file stays for the next try";
    EXPECT_EQ(peer.device.params().record<SectionParams>(0).PathEnable, 0x1);

    peer.clearFaults();
    ui.clear();
    ASSERT_TRUE(s.restore()) << ui.messages().join('|').toStdString();
    EXPECT_EQ(ui.messages(), QStringList{});
    expectMeterAsOriginally();
    EXPECT_FALSE(QFileInfo::exists(temp));
}

// Whatever became of the temporary file, the set sent back is the one
// received on entry; a file that is not this session's stays where it is.
TEST_F(ScopeSession, TheSetInMemoryStandsInForAMissingOrChangedFile)
{
    ParameterSet other = original;
    SectionParams sec = other.record<SectionParams>(0);
    sec.PathEnable = 0x3FF;
    other.put(0, sec);
    const QString otherFile = testenv::freshDir() + QStringLiteral("/other.acd");
    ASSERT_TRUE(saveBinary(other, ModelCode::M3640, otherFile));

    struct Case {
        const char* name;
        std::function<void(const QByteArray& kept)> damage;
        bool fileStays;
    };
    const Case cases[] = {
        {"missing", [&](const QByteArray&) { QFile::remove(temp); }, false},
        {"short", [&](const QByteArray& kept) { writeAll(temp, kept.left(100)); }, true},
        {"another model",
         [&](const QByteArray& kept) {
             QByteArray b = kept;
             b[0] = 2;
             writeAll(temp, b);
         },
         true},
        {"another 3640 set", [&](const QByteArray&) { writeAll(temp, readAll(otherFile)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(temp);
        CScopeSession s(meter, temp);
        ASSERT_TRUE(s.enter()) << ui.messages().join('|').toStdString();
        ASSERT_TRUE(s.sweep(2, 1, 0).ok());
        const QByteArray there = QFileInfo::exists(temp) ? readAll(temp) : QByteArray();
        c.damage(s.savedSet());
        const QByteArray damaged = readAll(temp);
        ui.clear();
        ASSERT_TRUE(s.restore()) << ui.messages().join('|').toStdString();
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_TRUE(ui.messages()[0].contains(QStringLiteral("The copy kept in memory is sent instead.")));
        expectMeterAsOriginally();
        EXPECT_EQ(QFileInfo::exists(temp), c.fileStays);
        if (c.fileStays) {
            EXPECT_EQ(readAll(temp), damaged);
        }
        EXPECT_EQ(there, s.savedSet());
    }
}

TEST_F(ScopeSession, AnEarlierRunsFileIsOfferedBackOrKeptAside)
{
    // An earlier run died in scope mode: its file holds the plant's set and the
    // meter still has one path.
    ASSERT_TRUE(saveBinary(original, ModelCode::M3640, temp));
    const QByteArray earlier = readAll(temp);
    SectionParams sec = peer.device.params().record<SectionParams>(0);
    sec.PathEnable = 0x2;
    peer.device.params().put(0, sec);
    for (int s = 1; s < 4; ++s) {
        SectionParams other = peer.device.params().record<SectionParams>(s);
        other.PathEnable = 0;
        peer.device.params().put(s, other);
    }

    // Yes: the file goes back to the meter first, then scope mode is entered
    // over the set it restored.
    ui.answerYes();
    {
        CScopeSession s(meter, temp);
        ASSERT_TRUE(s.enter()) << ui.messages().join('|').toStdString();
        ASSERT_EQ(ui.questions().size(), 1);
        EXPECT_TRUE(ui.questions()[0].startsWith(
            QStringLiteral("A parameter file of an earlier scope session was found:\n") + temp));
        EXPECT_EQ(ui.messages(), QStringList{});
        // What the meter holds now, and so what is kept, is the earlier set.
        ParameterSet keptSet(Family::F3640);
        ASSERT_TRUE(loadBinary(keptSet, ModelCode::M3640, temp));
        EXPECT_EQ(labelsOf(compareParameters(original, keptSet)), QStringList{});
        ASSERT_TRUE(s.restore());
        expectMeterAsOriginally();
    }

    // No: the file is kept aside under a dated name, never overwritten.
    ASSERT_TRUE(saveBinary(original, ModelCode::M3640, temp));
    const QDateTime stamp = QFileInfo(temp).lastModified();
    ui.clear();
    ui.answerNo();
    {
        CScopeSession s(meter, temp);
        ASSERT_TRUE(s.enter());
        const QString aside =
            folder + QStringLiteral("/TempScopePar-%1.acd").arg(stamp.toString(QStringLiteral("yyyyMMdd-HHmmss")));
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("The earlier parameter file was kept as\n") + aside});
        EXPECT_EQ(readAll(aside), earlier);
        EXPECT_EQ(readAll(temp), s.savedSet());
        ASSERT_TRUE(s.restore());
    }

    // Yes, but the file is no parameter file of a 3640: kept aside all the same.
    writeAll(temp, QByteArray("not a parameter file"));
    ui.clear();
    ui.answerYes();
    {
        CScopeSession s(meter, temp);
        ASSERT_TRUE(s.enter());
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_TRUE(ui.messages()[0].startsWith(temp + QStringLiteral("\n\nis not a complete 3640 parameter file.")));
        EXPECT_TRUE(ui.messages()[0].contains(QStringLiteral("The earlier parameter file was kept as")));
        ASSERT_TRUE(s.restore());
    }
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("TempScopePar-*.acd")}, QDir::Files).size(), 2);

    // Yes, and the meter does not take it: scope mode is not entered, the file stays.
    ASSERT_TRUE(saveBinary(original, ModelCode::M3640, temp));
    ui.clear();
    ui.answerYes();
    peer.faultItems(Fault::Drop);
    {
        CScopeSession s(meter, temp);
        EXPECT_FALSE(s.enter());
        EXPECT_FALSE(s.entered());
        EXPECT_TRUE(ui.messages().last().contains(QStringLiteral("Scope mode was not entered; the file %1 is kept.").arg(temp)));
        EXPECT_EQ(readAll(temp), earlier);
    }
}

TEST_F(ScopeSession, NothingChangesWhenTheSetCannotBeReceivedOrKept)
{
    peer.faultItems(Fault::Drop);
    {
        CScopeSession s(meter, temp);
        EXPECT_FALSE(s.enter());
        EXPECT_EQ(ui.messages().last(),
                  QStringLiteral("Communication Problem\n\nUnable to retrieve current flowmeter parameters"));
        EXPECT_FALSE(QFileInfo::exists(temp));
    }
    peer.clearFaults();
    ui.clear();
    peer.commands.clear();
    const QString nowhere = testenv::freshDir() + QStringLiteral("/no/such/folder/TempScopePar.acd");
    CScopeSession s(meter, nowhere);
    EXPECT_FALSE(s.enter());
    EXPECT_FALSE(s.entered());
    EXPECT_TRUE(ui.messages().last().startsWith(QStringLiteral("The current flowmeter parameters could not be kept in\n") +
                                                nowhere));
    EXPECT_EQ(meter.params().record<SectionParams>(0).PathEnable, 0x007) << "the object keeps the received set";
    EXPECT_EQ(writes(), 0);
    EXPECT_FALSE(s.sweep(1, 1, 0).ok());
    EXPECT_EQ(sent(block::Waveform), 0);
}

} // namespace
