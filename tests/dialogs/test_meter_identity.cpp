// The identity's Get and Set against a meter that records what it is asked,
// and fails the step a test names.
#include "dialogs/meter_identity.h"

#include "common/scripted_host.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A meter whose four block transfers work on two arrays in memory. Reads copy out of the arrays
// and writes copy into them, so a test can check both the order of the calls and what the meter
// holds in the end.
class IdMeter : public CMeter {
public:
    IdMeter() : CMeter(nullptr) {}
    int32_t ids[2] = {1, 0};
    // Address, mask and gateway in this order, each with its first octet in the top byte.
    uint32_t eth[3] = {0xC0A80164, 0xFFFFFF00, 0xC0A80101};
    QStringList calls;
    // Every call of this name fails, not just the first, and the other three keep working.
    QString failing;   // the call that fails

    bool ReadIdBlock(void* b, int size) override { return read("ReadIdBlock", ids, b, size); }
    bool ReadEthernetBlock(void* b, int size) override { return read("ReadEthernetBlock", eth, b, size); }
    bool WriteIdBlock(const void* b, int size) override { return write("WriteIdBlock", ids, b, size); }
    bool WriteEthernetBlock(const void* b, int size) override { return write("WriteEthernetBlock", eth, b, size); }

private:
    bool read(const char* name, const void* from, void* to, int size)
    {
        // The call is noted before the failure is decided, so a failed step also appears in the
        // list.
        calls << QString::fromLatin1(name);
        if (failing == QLatin1String(name))
            return false;
        // The size is the caller's and is not checked here: ids has room for 8 bytes and eth for
        // 12.
        std::memcpy(to, from, size_t(size));
        return true;
    }
    bool write(const char* name, void* to, const void* from, int size)
    {
        calls << QString::fromLatin1(name);
        // A failed write leaves the array untouched, so a test sees the values from before that
        // step.
        if (failing == QLatin1String(name))
            return false;
        std::memcpy(to, from, size_t(size));
        return true;
    }
};

// Values that differ from the defaults of IdMeter in every field, so that each write leaves a
// trace.
const identity::Fields kNew{7, 2, 0x0A000005, 0xFF000000, 0x0A000001};

}  // namespace

TEST(MeterIdentity, GetReadsTheIdThenTheEthernetBlock)
{
    ScriptedHost host;
    IdMeter m;
    m.ids[0] = 12;
    const auto f = identity::ReadFromMeter(m);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->hostId, 12);
    EXPECT_EQ(f->gateway, 0xC0A80101u);
    EXPECT_EQ(m.calls, (QStringList{"ReadIdBlock", "ReadEthernetBlock"}));
    for (const char* step : {"ReadIdBlock", "ReadEthernetBlock"}) {
        // A new host for each step starts with an empty message list; exactly one message, that of
        // the failed step, may follow.
        ScriptedHost h;
        IdMeter failing;
        failing.failing = QString::fromLatin1(step);
        EXPECT_FALSE(identity::ReadFromMeter(failing).has_value());
        EXPECT_EQ(h.messages(), QStringList{QString::fromLatin1(step) == "ReadIdBlock" ? identity::kGetIdFailed
                                                                                       : identity::kGetEthernetFailed});
    }
}

TEST(MeterIdentity, SetWritesTheIdFirstAndTheEthernetSettingsLast)
{
    ScriptedHost host;
    IdMeter m;
    ASSERT_TRUE(identity::WriteToMeter(m, kNew));
    // Setting begins with a read because the old ID must be known before it is overwritten; it is
    // what goes back if the Ethernet write fails.
    EXPECT_EQ(m.calls, (QStringList{"ReadIdBlock", "WriteIdBlock", "WriteEthernetBlock"}));
    EXPECT_EQ(m.ids[0], 7);
    EXPECT_EQ(m.ids[1], 2);
    EXPECT_EQ(m.eth[0], 0x0A000005u);
    EXPECT_TRUE(host.messages().isEmpty());
}

TEST(MeterIdentity, AFailedStepLeavesNoHalfChangedIdentityAndSaysWhichFailed)
{
    struct Case {
        const char* failing;
        QString message;
        QStringList calls;
    };
    // The expected calls show where each failure stops the sequence. When the ID write itself
    // fails there is nothing to undo, so no second write follows.
    const Case cases[] = {
        {"ReadIdBlock", identity::kSetIdFailed, {"ReadIdBlock"}},
        {"WriteIdBlock", identity::kSetIdFailed, {"ReadIdBlock", "WriteIdBlock"}},
        // The old ID goes back when the Ethernet block is not taken.
        {"WriteEthernetBlock", identity::kSetEthernetFailed,
         {"ReadIdBlock", "WriteIdBlock", "WriteEthernetBlock", "WriteIdBlock"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        ScriptedHost host;
        IdMeter m;
        m.ids[0] = 3;
        m.ids[1] = 1;
        m.failing = QString::fromLatin1(c.failing);
        EXPECT_FALSE(identity::WriteToMeter(m, kNew));
        EXPECT_EQ(m.calls, c.calls);
        EXPECT_EQ(host.messages(), QStringList{c.message});
        // With a failing Ethernet write the ID was 7 and 2 for a moment, and the last write must
        // have brought back 3 and 1.
        EXPECT_EQ(m.ids[0], 3);
        EXPECT_EQ(m.ids[1], 1);
        EXPECT_EQ(m.eth[0], 0xC0A80164u);
    }
}

TEST(MeterIdentity, TheDatalogBoxIsOnForEverySwitchButOne)
{
    // The switch works the wrong way round: 0 means on and 1 means off. Any other word shows as
    // on, and DatalogSwitchOf would then store it as 0.
    EXPECT_TRUE(plusrules::DatalogOn(0));
    EXPECT_FALSE(plusrules::DatalogOn(1));
    EXPECT_TRUE(plusrules::DatalogOn(7));
    EXPECT_EQ(plusrules::DatalogSwitchOf(true), 0);
    EXPECT_EQ(plusrules::DatalogSwitchOf(false), 1);
}
