// The datalog work over a real C3640 through CMeterLogAdapter, against the
// simulated 3640 in the test process on the manual tick clock: the setting
// results the dialogs tell apart, and a whole retrieval whose lines match
// the simulator's log memory.
#include "meter/meter_log_adapter.h"

#include "base/file_utils.h"
#include "common/manual_clock.h"
#include "common/read_all.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "datalog/data_set.h"
#include "datalog/log_retrieval.h"
#include "datalog/log_time.h"
#include "platform/progress.h"
#include "link/comm_center.h"
#include "meter/c3640.h"
#include "meter/c2930mb.h"
#include "test_3640_peer.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <bit>
#include <gtest/gtest.h>

namespace {

using Fault = InProcess3640::Fault;

// Runs a real meter object through the log adapter against a simulated device in the same process,
// and compares what the caller gets with what the device holds. The fixture scripts the connection
// choice, connects before each test and disconnects after it. A retrieval goes through prepare,
// start, next for as long as hasNext says so, and then finish. The scripted host supplies answers
// and cancels, while the peer injects faults and records the commands it receives, so both ends of
// an exchange can be checked.
class LogAdapter : public ::testing::Test {
protected:
    void SetUp() override
    {
        setStartFolder(testenv::freshDir(QStringLiteral("start")));
        QDir().mkpath(DataRoot());
        ConnectionChoice c;
        c.protocol = LinkRs232;
        c.portNumber = 3;
        // The choice must be queued before Connect, which needs it to find its port.
        ui.queueConnection(c);
        ASSERT_TRUE(meter.Connect());
        // Drops what connecting left in the host, so a test sees only its own messages.
        ui.clear();
    }
    void TearDown() override { meter.Disconnect(); }

    // Declaration order matters: the meter is built on the center and the adapter on the meter,
    // and they are destroyed in reverse.
    ManualClock clock{5000};
    ScriptedHost ui;
    InProcess3640 peer;
    CCommCenter center;
    C3640 meter{&center};
    CMeterLogAdapter logger{meter};
};

TEST_F(LogAdapter, SettingResultsTellADeclineFromAFailure)
{
    DatalogParams d{};
    // Starts from the meter's own settings, so the write changes just one field.
    ASSERT_TRUE(logger.getDatalogParams(d));
    d.MainInterval = 600;
    ui.answerNo();
    EXPECT_EQ(logger.setDatalogParams(d), LogMeter::SetResult::Declined);
    ui.answerYes();
    EXPECT_EQ(logger.setDatalogParams(d), LogMeter::SetResult::Done);
    // Reads the simulator's own record, so Done is known to mean that the value arrived.
    EXPECT_EQ(peer.device.params().record<DatalogParams>().MainInterval, 600);
    peer.faultItems(Fault::Drop);
    ui.answerYes();
    // The user said yes, but the peer drops the frames, and that must not look like a decline.
    EXPECT_EQ(logger.setDatalogParams(d), LogMeter::SetResult::Failed);
    DatalogParams keep{};
    // A marker value: a failed read has to leave the caller's struct as it was.
    keep.TempInterval = 4321;
    EXPECT_FALSE(logger.getDatalogParams(keep));
    EXPECT_EQ(keep.TempInterval, 4321);
    EXPECT_EQ(&host(), &ui) << "the host is given back";

    std::vector<uint8_t> small(40);
    EXPECT_FALSE(logger.readLogBlocks(1, 0, 11, small));
    EXPECT_FALSE(logger.readLogBlock(1, 0, 0, small));

    // A family without a data logger answers no directory.
    C2930MB other(&center);
    // This second meter shares the center but is never connected itself.
    CMeterLogAdapter family(other);
    std::array<uint8_t, kLogDirectoryBytes> dir{};
    EXPECT_EQ(family.readLogDirectory(dir), 0);
    EXPECT_EQ(family.modelCode(), 2);
}

TEST_F(LogAdapter, ARetrievalStoresWhatTheMeterLogged)
{
    CLogRetrieval r(logger);
    ASSERT_TRUE(r.readDirectory()) << ui.messages().join(" | ").toStdString();
    const std::vector<uint32_t>& logged = peer.device.logMemory().file(1);
    // The plan counts 32-bit words, not records; five words make one record here.
    EXPECT_EQ(r.plan().valueCount, int64_t(logged.size()));
    EXPECT_TRUE(r.singleBlockRead()) << "the simulated firmware 82712000";
    // Reading the directory alone must not halt the meter's logging.
    EXPECT_FALSE(peer.device.stoppedForTransfer());
    r.setFolder(DataRoot() + QStringLiteral("/inproc"));
    r.choice().allData = true;
    ASSERT_TRUE(r.prepare());
    ASSERT_TRUE(r.start());
    while (r.hasNext())
        ASSERT_EQ(r.next(), CLogRetrieval::Step::Stored);
    r.finish();
    EXPECT_FALSE(peer.device.stoppedForTransfer());

    // Default logger: status words and section 1 flow, N = 5.
    const int n = 5;
    const int records = int(logged.size()) / n;
    const QString base = DataRoot() + QStringLiteral("/inproc/") + r.prefix();
    const QList<QByteArray> eLines = readAll(base + QStringLiteral(" E.csv")).split('\n');
    const QList<QByteArray> qLines = readAll(base + QStringLiteral(" Q1.csv")).split('\n');
    // The text ends with a newline, so the split leaves one empty entry after the last record.
    ASSERT_EQ(eLines.size(), records + 1);
    // Checks every 37th record as a sample, beginning with the first.
    for (int j = 0; j < records; j += 37) {
        // Record j starts at word 5j, so record 37 starts at word 185. Word 0 is the time, words 1
        // to 3 are the status words and word 4 is the flow.
        const uint32_t* rec = logged.data() + size_t(j) * n;
        const QByteArray stamp = LogTimeStampText(rec[0], false).toLatin1();
        // Status words print as signed numbers, so 0xFFFFFFFF would read -1. The \r stays because
        // the split removes only the \n of each line end.
        EXPECT_EQ(eLines[j], stamp + QStringLiteral(",%1,%2,%3\r").arg(int32_t(rec[1])).arg(int32_t(rec[2])).arg(int32_t(rec[3])).toLatin1());
        // The log keeps the flow as the raw bits of a float, so they are reinterpreted, not
        // converted.
        EXPECT_EQ(qLines[j], stamp + QByteArray(",") + QByteArray::number(double(std::bit_cast<float>(rec[4])), 'f', 3) + ",\r");
    }
}

// A cancel stops the download before its next block (or inside a block's
// sub-blocks): the blocks stored stay, the block under way is not stored,
// and the meter runs again.
TEST_F(LogAdapter, ACancelledRetrievalKeepsTheStoredBlocksAndResumesTheMeter)
{
    struct Case {
        float firmware;       // "8..." reads whole blocks, others in sub-blocks
        const char* cancelAt;
        int stored;
        int blockRequests;    // frames asking for a block or a sub-block
    };
    // A cancel at block 1 comes before any request. At block 2 one block has been asked for and
    // stored. At sub-block 2 one request has gone out, but its block is incomplete and is dropped.
    const Case cases[] = {
        {82712000.0f, "block 1 of", 0, 0},
        {82712000.0f, "block 2 of", 1, 1},
        {72712000.0f, "sub-block 2 of", 0, 1},
    };
    // a little more than two main blocks of five-word records
    sim3640::LogSettings log;
    // This gives 6552 + 100 = 6652 records, or 33260 words. Two blocks hold 32760, so 500 words
    // spill into a third.
    log.records = 2 * 16380 / 5 + 100;
    peer.device.setLogSettings(log);
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelAt);
        // Only the firmware number changes; the rest of the device's info is written back as read.
        MeterInfo info = peer.device.params().info();
        info.Firmware = c.firmware;
        peer.device.params().setInfo(info);
        CLogRetrieval r(logger);
        r.setFolder(DataRoot() + QStringLiteral("/cancel%1").arg(run++));
        r.choice().allData = true;
        ASSERT_TRUE(r.prepare()) << ui.messages().join(" | ").toStdString();
        ASSERT_TRUE(r.start());
        ASSERT_GE(r.endBlock() - r.firstBlock(), 2) << "the simulated log spans blocks";
        ui.clear();
        // Clears the frames sent by prepare and start, so the counts below cover the download
        // alone.
        peer.commands.clear();
        ui.cancelAtText(QString::fromLatin1(c.cancelAt));
        std::vector<CLogRetrieval::Step> steps;
        while (r.hasNext())
            steps.push_back(r.next());
        // Needed after a cancel too, as the checks below expect a running meter and no open
        // progress.
        r.finish();
        // Proves that the awaited progress text really appeared; otherwise the case would have
        // tested no cancel.
        EXPECT_TRUE(ui.cancelPressed());
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), CLogRetrieval::Step::Cancelled);
        EXPECT_EQ(r.blocksStored(), c.stored);
        EXPECT_EQ(std::count(peer.commands.begin(), peer.commands.end(), int(block::LogBlock)), c.blockRequests)
            << "nothing asked after the cancel";
        // The user asked for the cancel, so it must not be reported back as an error.
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(" | ").toStdString();
        EXPECT_FALSE(peer.device.stoppedForTransfer()) << "resumed after the cancel";
        ASSERT_FALSE(peer.commands.empty());
        EXPECT_EQ(peer.commands.back(), 3) << "the resume is the last frame";
        EXPECT_FALSE(ProgressActive());
    }
}

}  // namespace
