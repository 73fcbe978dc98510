// The 3640 exchanges against pelion-sim's meter in process when single
// frames of the meter are repeated, lost or reordered: at every frame of a
// receive, a send, the log directory, log blocks, a waveform and the
// section volume, over TCP and a serial line. A repeated frame is dropped
// and the exchange succeeds; a lost or reordered one fails its step (and
// the retries get through where the operation has any). Never is a frame
// taken for data: what an exchange reports as received equals what a
// clean run received, and the link serves the next request.
#include "sim3640_session.h"

#include "meter/block_protocol.h"
#include "sim/sim3640_device.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

using FrameFault = SimPeer::FrameFault;

struct Outcome {
    bool ok = false;
    QByteArray data;   // what the exchange received or left in the meter
};

QByteArray bytesOf(const void* p, size_t n) { return QByteArray(static_cast<const char*>(p), qsizetype(n)); }

QByteArray imageBytes(const ParameterSet& set)
{
    const auto image = set.image();
    return bytesOf(image.data(), image.size());
}

sim3640::Device& deviceOf(Sim3640Session& s) { return *dynamic_cast<sim3640::Device*>(s.sim.device()); }

struct Operation {
    const char* name;
    // What the exchange needs before it (not counted in its frames).
    std::function<void(Sim3640Session&)> prepare;
    std::function<Outcome(Sim3640Session&)> run;
    // The meter object retries this exchange, so one bad frame never fails it.
    bool retried;
    // For a write, the meter's state that run() reports; a failed read
    // leaves its destination as it was (0xEE bytes).
    std::function<QByteArray(Sim3640Session&)> meterState = {};
};

// A read into `bytes` bytes that start as 0xEE.
template <class Read>
Outcome readInto(size_t bytes, Read read)
{
    std::vector<uint8_t> buffer(bytes, 0xEE);
    const bool ok = read(buffer.data(), int(bytes));
    return Outcome{ok, bytesOf(buffer.data(), buffer.size())};
}

QByteArray sectionVolumeOf(Sim3640Session& s)
{
    const float v = deviceOf(s).measurement().sectionVolume(1, 1.7e9);
    return bytesOf(&v, sizeof v);
}

// Changes in the object that a send carries to the meter.
void editForSend(Sim3640Session& s)
{
    C3640& m = *s.meter;
    ASSERT_TRUE(m.ReceiveAll());
    SystemParams sys;
    ASSERT_TRUE(m.GetSystemParams(&sys, sizeof sys, false));
    sys.FlowScaling = 2.5f;
    sys.RepRate = 7;
    ASSERT_TRUE(m.SetSystemParams(&sys, sizeof sys, false));
    for (int p = 0; p < 10; ++p) {
        PathParams path;
        ASSERT_TRUE(m.GetPathParams(&path, sizeof path, p, false));
        path.Angle = 30.0f + float(p);
        ASSERT_TRUE(m.SetPathParams(&path, sizeof path, p, false));
    }
    RelayParams relay;
    ASSERT_TRUE(m.GetRelayParams(&relay, sizeof relay, 15, false));
    relay.Polarity = 1;
    ASSERT_TRUE(m.SetRelayParams(&relay, sizeof relay, 15, false));
}

const std::vector<Operation>& operations()
{
    static const std::vector<Operation> ops = {
        {"receive all", {},
         [](Sim3640Session& s) { return Outcome{s.meter->ReceiveAll(), imageBytes(s.meter->params())}; }, true},
        {"send all", editForSend,
         [](Sim3640Session& s) { return Outcome{s.meter->SendAll(), imageBytes(deviceOf(s).params())}; }, true,
         [](Sim3640Session& s) { return imageBytes(deviceOf(s).params()); }},
        {"log directory", {},
         [](Sim3640Session& s) {
             return readInto(76, [&](uint8_t* b, int n) { return s.meter->ReadLogDirectory(b, n) == 1; });
         },
         false},
        {"log blocks", {},
         [](Sim3640Session& s) {
             return readInto(4 * 600, [&](uint8_t* b, int) { return s.meter->ReadLogBlocks(1, 0, 600, b); });
         },
         true},
        {"log block", {},
         [](Sim3640Session& s) {
             return readInto(4 * 100, [&](uint8_t* b, int) { return s.meter->ReadLogBlock(1, 0, 100, b); });
         },
         true},
        {"waveform", {},
         [](Sim3640Session& s) {
             return readInto(4000, [&](uint8_t* b, int n) { return s.meter->ReadWaveform(b, n, 2, 0); });
         },
         false},
        {"section volume", {},
         [](Sim3640Session& s) {
             const bool ok = s.meter->SetSectionVolume(1, 1234.5f);
             return Outcome{ok, sectionVolumeOf(s)};
         },
         false, sectionVolumeOf},
    };
    return ops;
}

// A connected meter on a simulator whose clock stands still, so that two
// runs of an exchange receive the same bytes.
bool startStill(Sim3640Session& s)
{
    if (!s.start())
        return false;
    deviceOf(s).setTimeSource([] { return 1.7e9; });
    return true;
}

struct Reference {
    Outcome clean;
    QByteArray untouched;   // what a failed exchange leaves
    int64_t frames = 0;     // the meter's frames in a clean run
};

Reference referenceOf(const Operation& op, bool tcp)
{
    Reference ref;
    Sim3640Session s(tcp);
    EXPECT_TRUE(startStill(s)) << s.error().toStdString();
    if (op.prepare)
        op.prepare(s);
    const int64_t before = s.sim.framesSent();
    if (op.meterState)
        ref.untouched = op.meterState(s);
    ref.clean = op.run(s);
    ref.frames = s.sim.framesSent() - before;
    EXPECT_TRUE(ref.clean.ok) << op.name << ": " << s.error().toStdString();
    return ref;
}

const char* nameOf(FrameFault f)
{
    switch (f) {
    case FrameFault::Repeat: return "repeated";
    case FrameFault::Drop: return "lost";
    case FrameFault::Reorder: return "reordered";
    }
    return "?";
}

}  // namespace

class FrameFaults3640 : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(FrameFaults3640, NoFrameIsEverTakenForData)
{
    const Operation& op = operations()[std::get<0>(GetParam())];
    const bool tcp = std::get<1>(GetParam());
    const Reference ref = referenceOf(op, tcp);
    ASSERT_GT(ref.frames, 1);
    for (int64_t frame = 1; frame <= ref.frames; ++frame) {
        for (const FrameFault fault : {FrameFault::Repeat, FrameFault::Drop, FrameFault::Reorder}) {
            SCOPED_TRACE("frame " + std::to_string(frame) + " " + nameOf(fault));
            Sim3640Session s(tcp);
            ASSERT_TRUE(startStill(s)) << s.error().toStdString();
            if (op.prepare)
                op.prepare(s);
            s.sim.frameFaultAt(s.sim.framesSent() + frame, fault);
            const Outcome got = op.run(s);
            if (fault == FrameFault::Repeat || op.retried) {
                EXPECT_TRUE(got.ok) << s.error().toStdString();
            }
            if (got.ok) {
                EXPECT_EQ(got.data, ref.clean.data) << "a frame was taken for data";
            } else if (!op.meterState) {
                EXPECT_EQ(got.data, QByteArray(got.data.size(), char(0xEE))) << "nothing stored on failure";
            } else if (got.data != ref.clean.data) {
                // a write that failed before it reached the meter
                EXPECT_EQ(got.data, ref.untouched);
            }
            // Nothing of the damaged exchange is left for the next one.
            SystemParams sys;
            EXPECT_TRUE(s.meter->GetSystemParams(&sys, sizeof sys, true)) << s.error().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Exchanges, FrameFaults3640,
                         ::testing::Combine(::testing::Range(size_t(0), operations().size()), ::testing::Bool()),
                         [](const auto& info) {
                             std::string name = operations()[std::get<0>(info.param)].name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name + (std::get<1>(info.param) ? "_Tcp" : "_Serial");
                         });
