// A live-logging run: its folder and prefix, the texts it shows, and that a
// failing append turns it off with a message instead of losing records quietly.
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "datalog/time_stamp.h"
#include "link/comm_center.h"
#include "live/live_log.h"
#include "meter/c2930mb.h"
#include "meter/c3640.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QStringList fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
}

class LiveLogRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(root));
        setLocalNowSource([this] { return now; });
        SectionParams sp{};
        ASSERT_TRUE(meter.GetSectionParams(&sp, sizeof sp, 0, false));
        sp.PathEnable = 0x3;
        ASSERT_TRUE(meter.SetSectionParams(&sp, sizeof sp, 0, false));
        for (int s = 1; s < 4; ++s) {
            ASSERT_TRUE(meter.GetSectionParams(&sp, sizeof sp, s, false));
            sp.PathEnable = 0;
            ASSERT_TRUE(meter.SetSectionParams(&sp, sizeof sp, s, false));
        }
    }
    void TearDown() override { setLocalNowSource({}); }

    QDateTime now{QDate(2024, 3, 15), QTime(23, 59, 59)};
    ScriptedHost ui;
    CCommCenter center;
    C3640 meter{&center};
    QString root = testenv::freshDir("start") + "/Data";
};

TEST_F(LiveLogRun, TwoRunsOnOneDayAndARunPastMidnight)
{
    CLiveLog first, second;
    EXPECT_EQ(first.statusText(), "  Data is not being logged");
    ASSERT_TRUE(first.start(root));
    ASSERT_TRUE(second.start(root));
    EXPECT_EQ(first.folder(), root + "/Data-1");
    EXPECT_EQ(second.folder(), root + "/Data-2");
    EXPECT_EQ(first.prefix(), "03152024");
    EXPECT_EQ(second.prefix(), "03152024");
    EXPECT_EQ(second.statusText(), " Data is being logged to folder: Data-2");

    ASSERT_TRUE(first.append(meter));
    now = now.addSecs(2);  // 00:00:01 of the next day
    ASSERT_TRUE(first.append(meter));
    const QStringList s = fileLines(first.folder() + "/03152024 S.csv");
    ASSERT_EQ(s.size(), 2);
    EXPECT_TRUE(s[0].startsWith("03/15/24 23:59:59,"));
    EXPECT_TRUE(s[1].startsWith("03/16/24 00:00:01,"));
    EXPECT_EQ(QDir(first.folder()).entryList({"03162024*"}, QDir::Files), QStringList{});
    EXPECT_TRUE(ui.messages().isEmpty());

    // A data root that is not there: the folder is made one level only.
    CLiveLog third;
    EXPECT_FALSE(third.start(root + "/missing"));
    EXPECT_FALSE(third.isOn());
    EXPECT_FALSE(third.append(meter));
    EXPECT_EQ(third.statusText(), "  Data is not being logged");
    CLiveLog graph(CLiveLog::Owner::Graph);
    EXPECT_FALSE(graph.start(root + "/missing"));
    EXPECT_EQ(ui.messages(), (QStringList{
        "Unable to create folder " + root + "/missing/Data-1\n\nDatalogging will be turned off",
        "Unable to create folder: " + root + "/missing/Data-1\n\nDatalogging will be turned off"}));
}

TEST_F(LiveLogRun, TakenNamesAreSkipped)
{
    ASSERT_TRUE(QDir().mkpath(root + "/Data-1"));
    QFile taken(root + "/Data-2");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));  // a file of that name counts as taken
    ASSERT_TRUE(QFile::link(root + "/nowhere", root + "/Data-3"));  // so does a dangling link
    CLiveLog log;
    ASSERT_TRUE(log.start(root));
    EXPECT_EQ(log.folder(), root + "/Data-4");
}

TEST_F(LiveLogRun, AFullDiskTurnsLoggingOffWithItsMessages)
{
    CLiveLog log;
    ASSERT_TRUE(log.start(root));
    ASSERT_TRUE(QFile::link("/dev/full", log.folder() + "/03152024 E.csv"));
    EXPECT_FALSE(log.append(meter));
    EXPECT_FALSE(log.isOn());
    EXPECT_EQ(log.statusText(), "  Data is not being logged");
    EXPECT_EQ(ui.messages(), (QStringList{"File System Error: Unable to write data record to file\n" + log.folder() + "/03152024 E.csv",
                                          "An error has occurred while logging data.\n\nDatalogging will be turned off"}));
    // Off stays off: later polls write nothing and say nothing more.
    EXPECT_FALSE(log.append(meter));
    EXPECT_EQ(fileLines(log.folder() + "/03152024 S.csv"), QStringList{});
    EXPECT_EQ(ui.messages().size(), 2);
}

TEST_F(LiveLogRun, APollThatLandsDuringTheAppendDoesNotMixIntoTheRecord)
{
    CLiveLog log;
    ASSERT_TRUE(log.start(root));
    meter.liveData().SectionFlow[0] = 1.0f;
    meter.liveData().TotalFlow = 1.0f;
    // Appending dispatches events after each line; a timer that refreshes
    // the live values then must not change the lines of this record.
    QTimer::singleShot(0, [&] {
        meter.liveData().SectionFlow[0] = 2.0f;
        meter.liveData().TotalFlow = 2.0f;
    });
    ASSERT_TRUE(log.append(meter));
    EXPECT_TRUE(fileLines(log.folder() + "/03152024 Q1.csv").value(0).contains(",1.000000,"));
    EXPECT_TRUE(fileLines(log.folder() + "/03152024 S.csv").value(0).contains(",1.000000,"));
    EXPECT_EQ(meter.liveData().TotalFlow, 2.0f);  // the timer did run
}

}  // namespace
