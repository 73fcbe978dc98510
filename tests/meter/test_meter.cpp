// The base meter: every operation a family does not provide answers
// neutrally and touches nothing, so callers may call anything on any meter.
#include "meter/meter.h"

#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <QFile>

namespace {

TEST(MeterBase, StartsDisconnectedWithNoFamily)
{
    // The meter is built with a null argument, and the state below must hold before anything else
    // is called on it.
    CMeter m(nullptr);
    EXPECT_EQ(m.modelCode(), -1);
    EXPECT_EQ(m.meterAddress(), 0);
    EXPECT_FALSE(m.IsConnected());
    EXPECT_FALSE(m.parametersValid());
    // Starts out true, so the first get is marked to read from the meter instead of relying on
    // values not yet loaded.
    EXPECT_TRUE(m.readFromMeterOnNextGet());
    EXPECT_FALSE(m.playback());
    EXPECT_FALSE(m.pollSucceeded());
    EXPECT_FALSE(m.HasPlusFeatures());
    EXPECT_EQ(m.recordTimeText(), "No Date");
}

TEST(MeterBase, RecordOperationsFailWithoutTouchingTheBuffer)
{
    CMeter m(nullptr);
    // 400 bytes cover the largest size passed below. The fill pattern and the copy taken from it
    // reveal a write anywhere in the buffer.
    std::array<std::byte, 400> buf;
    buf.fill(std::byte{0x5A});
    const auto before = buf;
    // Set to true first, so that the check after the getters proves they cleared it; a flag that
    // was false from the start would prove nothing.
    m.setLastOperationSucceeded(true);

    EXPECT_FALSE(m.GetSystemParams(buf.data(), 52, true));
    EXPECT_FALSE(m.GetSectionParams(buf.data(), 144, 0, true));
    EXPECT_FALSE(m.GetPathParams(buf.data(), 36, 0, true));
    EXPECT_FALSE(m.GetLevelParams(buf.data(), 20, 0, true));
    EXPECT_FALSE(m.GetOutputParams(buf.data(), 32, 0, true));
    EXPECT_FALSE(m.GetRelayParams(buf.data(), 20, 0, true));
    EXPECT_FALSE(m.GetDatalogParams(buf.data(), 88));
    EXPECT_FALSE(m.GetMeterInfo(buf.data(), 184, true));
    EXPECT_FALSE(m.GetPlusParams(buf.data(), 96, true));
    // Checked before the setters run, so it speaks for the getters alone.
    EXPECT_FALSE(m.lastOperationSucceeded());
    EXPECT_FALSE(m.SetSystemParams(buf.data(), 52, true));
    EXPECT_FALSE(m.SetSectionParams(buf.data(), 144, 0, true));
    EXPECT_FALSE(m.SetPathParams(buf.data(), 36, 0, true));
    EXPECT_FALSE(m.SetLevelParams(buf.data(), 20, 0, true));
    EXPECT_FALSE(m.SetOutputParams(buf.data(), 32, 0, true));
    EXPECT_FALSE(m.SetRelayParams(buf.data(), 20, 0, true));
    EXPECT_FALSE(m.SetDatalogParams(buf.data(), 88));
    EXPECT_FALSE(m.SetMeterInfo(buf.data(), 184, true));
    EXPECT_FALSE(m.SetPlusParams(buf.data(), 96, true));
    EXPECT_FALSE(m.ReceiveFlowMeterId(buf.data(), 44));
    EXPECT_FALSE(m.SendFlowMeterId(buf.data(), 44));
    EXPECT_FALSE(m.ReadIdBlock(buf.data(), 8));
    EXPECT_FALSE(m.WriteIdBlock(buf.data(), 8));
    EXPECT_FALSE(m.ReadPlusBlock(buf.data(), 96));
    EXPECT_FALSE(m.WritePlusBlock(buf.data(), 96));
    EXPECT_FALSE(m.ReadEthernetBlock(buf.data(), 12));
    EXPECT_FALSE(m.WriteEthernetBlock(buf.data(), 12));
    EXPECT_FALSE(m.GetClock(buf.data(), 40));
    EXPECT_FALSE(m.SetClock(buf.data(), 40));
    EXPECT_FALSE(m.ReadWaveform(buf.data(), 400, 1, 0));
    EXPECT_FALSE(m.ReadLogBlock(0, 0, 10, buf.data()));
    EXPECT_FALSE(m.ReadLogBlocks(0, 0, 10, buf.data()));
    // This one answers a number and not a bool, and 0 stands for failure.
    EXPECT_EQ(m.ReadLogDirectory(buf.data(), 76), 0);
    EXPECT_FALSE(m.ReadBinBytes("x.bin", buf.data(), 10, 0));
    EXPECT_EQ(buf, before);
}

TEST(MeterBase, MeterOperationsAnswerFalseOrZero)
{
    CMeter m(nullptr);
    // Values that no getter would produce by chance. They must survive the failed calls, so a
    // caller's variable keeps its old content and the return value has to be checked.
    int32_t id = 77;
    uint32_t addr = 99;
    EXPECT_FALSE(m.SetHostID(5));
    EXPECT_FALSE(m.GetHostID(id));
    EXPECT_FALSE(m.SetSlaveID(5));
    EXPECT_FALSE(m.GetSlaveID(id));
    EXPECT_EQ(id, 77);
    EXPECT_FALSE(m.SetIPAddress(1));
    EXPECT_FALSE(m.GetIPAddress(addr));
    EXPECT_FALSE(m.SetSubnetMask(1));
    EXPECT_FALSE(m.GetSubnetMask(addr));
    EXPECT_FALSE(m.SetDefaultGateway(1));
    EXPECT_FALSE(m.GetDefaultGateway(addr));
    EXPECT_EQ(addr, 99u);
    EXPECT_FALSE(m.StopDsp());
    EXPECT_FALSE(m.StartDsp());
    EXPECT_FALSE(m.ReceiveAll());
    EXPECT_FALSE(m.SendAll());
    EXPECT_FALSE(m.SetSectionVolume(0, 1.0f));
    EXPECT_EQ(m.ReadInputValue(3), 0.0f);
    EXPECT_FALSE(m.SendRunCommand());
    EXPECT_FALSE(m.ResumeMeter());
    EXPECT_FALSE(m.Connect());
    EXPECT_FALSE(m.IsConnected());
    // Disconnecting a meter that never connected must be harmless, and polling afterwards still
    // just answers false.
    m.Disconnect();
    EXPECT_FALSE(m.Poll(false));
    EXPECT_FALSE(m.Poll(true));
    EXPECT_FALSE(m.pollSucceeded());
    EXPECT_FALSE(m.LoadBinary("nothing.acd", 0));
    EXPECT_FALSE(m.SaveBinary("nothing.acd", 0));
    EXPECT_FALSE(m.WriteTextFile("nothing.cfg"));
    EXPECT_FALSE(m.ReadTextFile("nothing.cfg"));
    EXPECT_FALSE(m.PrintParameters("title"));
    EXPECT_EQ(m.GetMeterTime(), 0);
    // These calls have no result to check; the test is that they return on a meter with nothing to
    // cancel.
    m.CancelTransfer();
    m.Reserved(1);
    EXPECT_FALSE(m.Reserved(1, 2));
    // Text outputs behave differently from the numbers above: they are emptied, so an old text
    // can't be taken for the meter's answer.
    QString text = "stale";
    EXPECT_FALSE(m.GetFirmwareText(text, true));
    EXPECT_TRUE(text.isEmpty());
    text = "stale";
    EXPECT_TRUE(m.GetFlowMeterIdText(text).isEmpty());
    EXPECT_TRUE(text.isEmpty());
    m.SetFlowMeterIdText("ABC", 0);
    // The base meter accepts the two settings without keeping them, which is why both getters
    // below still answer 0 after a 2.
    m.SetPcBaudIndex(2);
    m.SetPcParityIndex(2);
    EXPECT_EQ(m.GetPcBaudIndex(), 0);
    EXPECT_EQ(m.GetPcParityIndex(), 0);
    // Nothing on disk was created by the file operations.
    EXPECT_FALSE(QFile::exists("nothing.acd"));
    EXPECT_FALSE(QFile::exists("nothing.cfg"));
}

// The base meter answers the data-set operations neutrally; the families
// read and write data sets (tests/datalog).
TEST(MeterBase, DataSetOperationsAreNeutral)
{
    CMeter m(nullptr);
    // Nonzero start values, so a point that was wrongly delivered as 0 would be noticed.
    double t = 5.0, v = 6.0;
    EXPECT_FALSE(m.AppendLiveRecord("folder", "prefix"));
    // Here 0 means that no data set was opened; the record read below gets the same answer for a
    // data set that does not exist.
    EXPECT_EQ(m.OpenDataSet("folder"), 0);
    EXPECT_EQ(m.ReadDataSetRecord(1, 0), 0);
    EXPECT_TRUE(m.GetBinTimeSpan("file.bin").isEmpty());
    EXPECT_FALSE(m.OpenBinSeries("folder"));
    EXPECT_FALSE(m.ReadNextBinPoint(0, t, v));
    EXPECT_EQ(t, 5.0);
    EXPECT_EQ(v, 6.0);
    EXPECT_FALSE(m.CloseBinSeries());
}

TEST(MeterBase, LiveAccessorsOfAMeterWithoutSections)
{
    CMeter m(nullptr);
    // Even with values stored, a meter of no family reports none of them.
    m.liveData().SectionFlow[0] = 12.5f;
    // The stored values are all nonzero, so a zero from the getters below comes from the missing
    // family and not from empty data.
    m.liveData().PathVelocity[0] = 3.0f;
    m.liveData().LevelValue[0] = 4.0f;
    m.liveData().TotalFlow = 9.0f;
    // The answers must be the same for the first index and for the higher ones, without a failure
    // on any of them.
    for (int s : {0, 4, 5}) {
        EXPECT_EQ(m.GetSectionFlow(s), 0.0f);
        EXPECT_EQ(m.GetSectionVolume(s), 0.0f);
        EXPECT_EQ(m.GetSectionLevel(s), 0.0f);
        EXPECT_EQ(m.GetSectionTemperature(s), 0.0f);
        EXPECT_FALSE(m.IsSectionStatusValid(s));
        EXPECT_FALSE(m.IsSectionFailed(s));
        EXPECT_FALSE(m.IsPathSubstitution(s));
        EXPECT_FALSE(m.IsLearnMode(s));
        EXPECT_FALSE(m.IsSectionFull(s));
        EXPECT_EQ(m.GetIntegrationMethod(s), 0);
        EXPECT_EQ(m.GetPathEnable(s), 0);
        EXPECT_EQ(m.GetLevelEnable(s), 0);
        EXPECT_EQ(m.GetPipeArea(s), 0.0f);
        EXPECT_FALSE(m.IsPathShown(s, 0));
        // A guarded path getter shows an empty cell: NoValue.
        EXPECT_EQ(m.GetPathVelocity(s, 0), NoValue);
        EXPECT_FALSE(m.IsPathActive(s, 0));
        EXPECT_FALSE(m.IsPathFailed(s, 0));
        EXPECT_FALSE(m.IsPathOutOfWater(s, 0));
        EXPECT_FALSE(m.IsPathVelocityError(s, 0));
        EXPECT_FALSE(m.IsZeroCrossing(s, 0));
    }
    // LevelValue[0] holds 4 and TotalFlow holds 9, yet both getters answer 0.
    EXPECT_EQ(m.GetLevelValue(0), 0.0f);
    EXPECT_EQ(m.GetLevelBits(0), 0);
    EXPECT_EQ(m.GetLevelStatus(0), 0);
    EXPECT_EQ(m.GetTotalFlow(), 0.0f);
    EXPECT_EQ(m.GetTotalVolume(), 0.0f);
    EXPECT_EQ(m.GetAllPathEnable(), 0);
    EXPECT_EQ(m.GetAllLevelEnable(), 0);
    EXPECT_EQ(m.GetPathStatusCode(0), 0);
    EXPECT_FALSE(m.IsOpenChannel());
    // The raw getter is the stored value; an index outside 0..9 is no value.
    EXPECT_EQ(m.GetPathVelocityRaw(0), 3.0f);
    EXPECT_EQ(m.GetPathVelocityRaw(10), NoValue);
    EXPECT_EQ(m.GetPathVelocityRaw(-1), NoValue);
}

TEST(ClockRecordWords, TwoDigitYearsAndLayout)
{
    struct Case { int32_t word; int year; };
    // The turn lies between 69 and 70: words from 0 to 69 count from 2000 and those from 70 to 99
    // from 1900, so 69 gives 2069 and 70 gives 1970.
    for (const Case c : {Case{0, 2000}, Case{19, 2019}, Case{69, 2069}, Case{70, 1970}, Case{99, 1999}})
        EXPECT_EQ(ClockRecord::fullYear(c.word), c.year) << c.word;
    // Ten words counted from 0, as GetClock/SetClock pass them.
    ClockRecord r;
    // One field near the start, one in the middle and one at the end, each with its own value, pin
    // down the order of the record.
    r.seconds = 1; r.day = 5; r.afternoon = 9;
    int32_t words[10];
    std::memcpy(words, &r, sizeof words);
    // The seconds stand in word 1, not word 0, so code that indexes the words must leave room for
    // the one before them.
    EXPECT_EQ(words[1], 1);
    EXPECT_EQ(words[5], 5);
    EXPECT_EQ(words[9], 9);
}

TEST(LiveDataLayout, PolledValuesCoverTheFirst640Bytes)
{
    // The input registers fill 160 values in field order; the eighth level
    // status sits right behind them.
    LiveData d{};
    // 161 words are 644 bytes: the 160 polled values in the first 640 bytes and one more word for
    // the eighth level status.
    int32_t words[161] = {};
    words[153] = 1;
    words[159] = 7;
    words[160] = 8;
    const float velocity = 2.5f;
    // Copies the bits of the float. Assigning it to the integer word would store 2, which reads
    // back as a different float.
    std::memcpy(&words[27], &velocity, 4);
    // The record is filled by a plain byte copy, so its field order and sizes are part of the
    // contract. A field added or resized before LevelStatus would shift the values behind it.
    std::memcpy(&d, words, sizeof words);
    // Level statuses 0 to 6 lie in words 153 to 159, and index 7 falls on word 160, the first one
    // past the polled range.
    EXPECT_EQ(d.LevelStatus[0], 1);
    EXPECT_EQ(d.LevelStatus[6], 7);
    EXPECT_EQ(d.LevelStatus[7], 8);
    EXPECT_EQ(d.PathVelocity[0], 2.5f);
}

} // namespace
