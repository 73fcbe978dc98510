// The simulated 3640's log as the command line sets it up: the file and
// interval in the logger settings, the number of records, the 12-hour
// clock, and the broken settings it can report.
#include "sim/sim3640_device.h"
#include "sim/sim_options.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using namespace sim3640;

QByteArray frameBytes(int command)
{
    const block::Frame f = block::buildFrame(command);
    return QByteArray(reinterpret_cast<const char*>(f.data()), block::kFrameBytes);
}

uint32_t wordAt(const QByteArray& reply, int word)
{
    return block::getWord(reinterpret_cast<const uint8_t*>(reply.constData()) + block::kFrameBytes + 4 * word);
}

std::optional<sim::SimOptions> parse(const QStringList& extra, QString* error)
{
    return sim::parseSimOptions(QStringList{"--model", "3640", "--tcp", "127.0.0.1:0"} + extra, error);
}

TEST(Sim3640Log, OptionsAndTheirRefusals)
{
    QString error;
    const auto o = parse({"--log-file", "temp", "--log-interval=60", "--log-records", "2400", "--log-n", "-3",
                          "--log-count", "300000", "--twelve-hour"},
                         &error);
    ASSERT_TRUE(o) << error.toStdString();
    EXPECT_EQ(o->log.file, 0);
    EXPECT_EQ(o->log.intervalSeconds, 60);
    EXPECT_EQ(o->log.records, 2400);
    EXPECT_EQ(o->log.reportedN, -3);
    EXPECT_EQ(o->log.reportedCount, 300000u);
    EXPECT_TRUE(o->log.twelveHour);
    struct Bad {
        QStringList args;
        const char* says;
    } bad[] = {
        {{"--log-file", "both"}, "main or temp"},
        {{"--log-interval", "0"}, "1 to 86399"},
        {{"--log-records", "196561"}, "0 to 196560"},
        {{"--log-records"}, "needs a value"},
        {{"--log-count", "-1"}, "0 to 4294967295"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(parse(b.args, &error)) << b.args.join(' ').toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(b.says))) << error.toStdString();
    }
}

TEST(Sim3640Log, TheLogFollowsTheOptions)
{
    const double now = QDateTime(QDate(2024, 3, 15), QTime(14, 5, 17)).toSecsSinceEpoch();
    Device device;
    device.setTimeSource([now] { return now; });
    LogSettings s;
    s.file = 0;
    s.intervalSeconds = 60;
    s.records = 2400;
    s.twelveHour = true;
    device.setLogSettings(s);
    const DatalogParams d = device.params().record<DatalogParams>();
    EXPECT_EQ(d.TempMain, 0);
    EXPECT_EQ(d.TempInterval, 60);
    EXPECT_EQ(d.TempMinute, 1);
    EXPECT_EQ(d.TempNumParameters, 5);
    EXPECT_EQ(device.logMemory().file(0).size(), 2400u * 5);
    // The last record is the last whole minute, logged on the 12-hour clock.
    const LogTime last = decodeLogTime(device.logMemory().file(0)[2399 * 5]);
    EXPECT_EQ(last.hour, 2);
    EXPECT_EQ(last.minute, 5);
    EXPECT_TRUE(last.afternoon);
    EXPECT_EQ(device.clock().read(now)[8], 1);

    // Too many records for the memory: as many as fit.
    s.records = 5000;
    device.setLogSettings(s);
    EXPECT_EQ(device.logMemory().file(0).size(), 16384u / 5 * 5);

    // Broken settings, reported as asked; the log itself stays as it is.
    s.reportedN = 0;
    s.reportedCount = 300000;
    device.setLogSettings(s);
    device.serve(frameBytes(block::Attention));
    const QByteArray item = device.serve(frameBytes(block::ReadDatalog));
    ASSERT_EQ(item.size(), block::kFrameBytes + 88);
    EXPECT_EQ(wordAt(item, 17), 0u) << "TempNumParameters";
    EXPECT_EQ(wordAt(item, 9), 5u) << "MainNumParameters untouched";
    const QByteArray dir = device.serve(frameBytes(block::LogDirectory));
    EXPECT_EQ(wordAt(dir, 1), 300000u);
    EXPECT_EQ(device.params().record<DatalogParams>().TempNumParameters, 5);
}

}  // namespace
