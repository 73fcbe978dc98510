// The lines one live poll appends, for both families, and that a data set
// written so reads back with its values and status.
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "common/test_files.h"
#include "datalog/data_set.h"
#include "datalog/time_stamp.h"
#include "link/comm_center.h"
#include "meter/c2930mb.h"
#include "meter/c3640.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using testfiles::fileLines;

// Bit 0 of a mask is path 1 or level input 1. The section is read, changed and written back, so
// its other parameters are kept. An ASSERT that fails in here leaves only this helper, not the
// calling test.
void setMasks(CMeter& m, int section, int32_t paths, int32_t levels)
{
    SectionParams sp{};
    ASSERT_TRUE(m.GetSectionParams(&sp, sizeof sp, section, false));
    sp.PathEnable = paths;
    sp.LevelEnable = levels;
    ASSERT_TRUE(m.SetSectionParams(&sp, sizeof sp, section, false));
}

// Takes all sections out of use, so a test sees files only for what it enables itself and does not
// depend on the parameters a new meter starts with.
void clearMasks(CMeter& m)
{
    for (int s = 0; s < m.sectionCount(); ++s)
        setMasks(m, s, 0, 0);
}

void fillLive(LiveData& d)
{
    for (int i = 0; i < LiveData::kSections; ++i) {
        // Values with a short binary fraction are exact in a float, which lets the tests compare
        // them with ==. Adding the index tells the sections apart: section 2 has 11.5 and section
        // 5 has 14.5.
        d.SectionFlow[i] = 10.5f + i;
        d.SectionVolumeTotal[i] = 1000.5f + i;  // written without decimals
        d.SectionTemperature[i] = 20.25f;
        d.SectionLevel[i] = 1.75f;
        d.SectionStatus[i] = 16 + i;
    }
    d.TotalFlow = 99.5f;
    d.TotalVolume = 123456.0f;
    for (int p = 0; p < LiveData::kPaths; ++p) {
        d.PathVelocity[p] = 0.5f * float(p + 1);
        d.PathVSound[p] = 1480.0f;
        d.PathGainDb[p] = 30.0f;
        d.PathGainPct[p] = 50.0f;
        d.PathSnr[p] = 20.0f;
        d.PathEnvelopeFwd[p] = 0.0009765625f;       // 2^-10 s: 976.5625 us
        d.PathEnvelopeRev[p] = 0.001953125f;        // 1953.125 us
        d.PathTravelFwd[p] = 0.00048828125f;        // 488.28125 us
        d.PathTravelRev[p] = 0.000244140625f;       // 244.140625 us
        // Times are held in seconds here. The file has the envelope and travel times in
        // microseconds and the delta time in nanoseconds, so 2^-20 s is written as 953.674316.
        d.PathDeltaTime[p] = 9.5367431640625e-07f;  // 2^-20 s: 953.674316... ns
        d.PathStatus[p] = p;
    }
    for (int c = 0; c < LiveData::kLevels; ++c) {
        d.LevelValue[c] = 2.5f + float(c);
        d.LevelBits[c] = 100 + c;
        // The codes run from 0 to 6, so the eighth input has 0 again.
        d.LevelStatus[c] = c % 7;
    }
    d.PathWord = 1024;
    // 0x13 appears as 19 in the file.
    d.SectionWord = 0x13;
    d.LevelWord = 7;
}

class LiveWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Puts a settable clock under the writer, so the stamps can be predicted. `now` is read at
        // each call, and a test moves time on by changing it.
        setLocalNowSource([this] { return now; });
    }
    // The clock function refers to this fixture and must be taken out before the fixture is
    // destroyed.
    void TearDown() override { setLocalNowSource({}); }

    QStringList filesOf(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    // The same moment as `ts` and `prefix` below; a change of one needs the other two changed with
    // it.
    QDateTime now{QDate(2024, 3, 15), QTime(14, 5, 9)};
    ScriptedHost ui;
    CCommCenter center;
    QString dir = testenv::freshDir("Data-1");
    const QString prefix = "03152024";
    const QString ts = "03/15/24 14:05:09";
};

TEST_F(LiveWriter, A3640WithTwoSectionsAndNoLevelInputs)
{
    C3640 m{&center};
    clearMasks(m);
    // Section 1 has paths 1 to 4 and section 2 has paths 5 to 8. Together they give the files P1
    // to P8 looked for below.
    setMasks(m, 0, 0x0F, 0);
    setMasks(m, 1, 0xF0, 0);
    fillLive(m.liveData());
    ASSERT_TRUE(m.AppendLiveRecord(dir, prefix));

    QStringList expected{prefix + " Q1.csv", prefix + " Q2.csv", prefix + " T1.csv", prefix + " T2.csv",
                         prefix + " V.csv", prefix + " E.csv", prefix + " S.csv"};
    for (int p = 1; p <= 8; ++p)
        expected << prefix + QString(" P%1.csv").arg(p);
    // filesOf returns the names in order, so the expected list has to be sorted as well.
    expected.sort();
    EXPECT_EQ(filesOf(dir), expected);  // no L, no P9/P10, no Q3

    // fileLines splits at the line feed and leaves the carriage return, so the trailing \r proves
    // the CRLF line end.
    EXPECT_EQ(fileLines(dir + "/" + prefix + " Q2.csv"), QStringList{ts + ",11.500000,1.750000\r"});
    EXPECT_EQ(fileLines(dir + "/" + prefix + " T1.csv"), QStringList{ts + ",1000,20.250000\r"});
    // The velocity line has ten columns whatever is enabled. Paths 9 and 10 are not in use and
    // stay empty, which keeps each path at its own column number.
    EXPECT_EQ(fileLines(dir + "/" + prefix + " V.csv"),
              QStringList{ts + ",0.500000,1.000000,1.500000,2.000000,2.500000,3.000000,3.500000,4.000000,,\r"});
    // This family writes its three packed words unchanged, as decimal numbers, into one status
    // file.
    EXPECT_EQ(fileLines(dir + "/" + prefix + " E.csv"), QStringList{ts + ",1024,19,7\r"});
    // The columns are sound speed, gain in dB and in percent, SNR, envelope forward and reverse,
    // travel time forward and reverse, and delta time. The forward envelope of 2^-10 s is
    // 0.0009765625, times 1e6 gives 976.5625.
    EXPECT_EQ(fileLines(dir + "/" + prefix + " P3.csv"),
              QStringList{ts + ",1480.000000,30.000000,50.000000,20.000000,976.562500,1953.125000,488.281250,"
                               "244.140625,953.674316\r"});
    EXPECT_EQ(fileLines(dir + "/" + prefix + " S.csv"), QStringList{ts + ",99.500000,123456\r"});

    // A second poll adds one line to each file.
    now = now.addSecs(1);
    ASSERT_TRUE(m.AppendLiveRecord(dir, prefix));
    EXPECT_EQ(fileLines(dir + "/" + prefix + " P8.csv").size(), 2);
    EXPECT_EQ(fileLines(dir + "/" + prefix + " S.csv").value(1), "03/15/24 14:05:10,99.500000,123456\r");
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(LiveWriter, LevelLineHasEmptyColumnsForUnusedChannels)
{
    C3640 m{&center};
    clearMasks(m);
    // 0b101 enables level inputs 1 and 3.
    setMasks(m, 0, 0x1, 0b101);
    fillLive(m.liveData());
    ASSERT_TRUE(m.AppendLiveRecord(dir, prefix));
    // Four value columns are followed by four bit columns. Inputs 2 and 4 are empty in both
    // halves, so the column number alone gives the input.
    EXPECT_EQ(fileLines(dir + "/" + prefix + " L.csv"), QStringList{ts + ",2.500000,,4.500000,,100,,102,\r"});

    // The 2930 has eight channels.
    C2930MB m2{&center};
    clearMasks(m2);
    setMasks(m2, 0, 0x1, 0x81);
    fillLive(m2.liveData());
    const QString dir2 = testenv::freshDir("Data-2");
    ASSERT_TRUE(m2.AppendLiveRecord(dir2, prefix));
    // With eight inputs the line has eight value and eight bit columns. 0x81 is inputs 1 and 8;
    // the eighth has 2.5 + 7 = 9.5 and the bits 107.
    EXPECT_EQ(fileLines(dir2 + "/" + prefix + " L.csv"),
              QStringList{ts + ",2.500000,,,,,,,9.500000,100,,,,,,,107\r"});
}

TEST_F(LiveWriter, A2930WithSectionFiveInUseWritesItsStatusFiles)
{
    C2930MB m{&center};
    clearMasks(m);
    // Section index 4 is section 5, and 0x300 is paths 9 and 10.
    setMasks(m, 4, 0x300, 0);
    fillLive(m.liveData());
    ASSERT_TRUE(m.AppendLiveRecord(dir, prefix));
    // This family has its status in three files, ES, EP and EL, where the 3640 has E. There is no
    // L file, since no level input is enabled.
    QStringList expected{prefix + " Q5.csv", prefix + " T5.csv", prefix + " V.csv", prefix + " ES.csv",
                         prefix + " EP.csv", prefix + " EL.csv", prefix + " P9.csv", prefix + " P10.csv",
                         prefix + " S.csv"};
    expected.sort();
    EXPECT_EQ(filesOf(dir), expected);
    EXPECT_EQ(fileLines(dir + "/" + prefix + " Q5.csv"), QStringList{ts + ",14.500000,1.750000\r"});
    // 1004.5 is written as 1004, just as 1000.5 became 1000 for section 1.
    EXPECT_EQ(fileLines(dir + "/" + prefix + " T5.csv"), QStringList{ts + ",1004,20.250000\r"});
    EXPECT_EQ(fileLines(dir + "/" + prefix + " V.csv"), QStringList{ts + ",,,,,,,,,4.500000,5.000000\r"});
    // Status is written for all five sections, ten paths and eight inputs, in use or not. Only the
    // measured values depend on the masks.
    EXPECT_EQ(fileLines(dir + "/" + prefix + " ES.csv"), QStringList{ts + ",16,17,18,19,20\r"});
    EXPECT_EQ(fileLines(dir + "/" + prefix + " EP.csv"), QStringList{ts + ",0,1,2,3,4,5,6,7,8,9\r"});
    EXPECT_EQ(fileLines(dir + "/" + prefix + " EL.csv"), QStringList{ts + ",0,1,2,3,4,5,6,0\r"});
}

TEST_F(LiveWriter, NothingInUseWritesStatusAndTotalsOnly)
{
    C2930MB m{&center};
    clearMasks(m);
    setMasks(m, 1, 0, 0xFF);  // levels of a section without paths do not count
    ASSERT_TRUE(m.AppendLiveRecord(dir, prefix));
    QStringList expected{prefix + " ES.csv", prefix + " EP.csv", prefix + " EL.csv", prefix + " S.csv"};
    expected.sort();
    EXPECT_EQ(filesOf(dir), expected);
}

TEST_F(LiveWriter, WrittenDataSetsReadBack)
{
    C2930MB m{&center};
    clearMasks(m);
    // Paths 1, 2 and 5 and level inputs 1 and 2 are in use. The checks below look at these and,
    // for contrast, at path 3 and input 3.
    setMasks(m, 0, 0b10011, 0b11);
    fillLive(m.liveData());
    // The missing travel time passes through the conversion to microseconds and through the text
    // of the file, and must still equal NoValue after that.
    m.liveData().PathTravelFwd[1] = NoValue;  // not reported: must read back as not reported
    // A copy is needed because reading a record puts its values into the same live data that was
    // written from.
    const LiveData written = m.liveData();
    ASSERT_TRUE(m.AppendLiveRecord(dir, prefix));
    now = now.addSecs(60);
    m.liveData().SectionFlow[0] = -3.25f;
    ASSERT_TRUE(m.AppendLiveRecord(dir, prefix));

    // The folder holds CSV files only, so detection has to come to the kind that was written.
    m.setDataSetKind(int32_t(DetectDataSetKind(dir)));
    ASSERT_EQ(m.OpenDataSet(dir), 2);
    EXPECT_EQ(m.filePrefix(), prefix);
    ASSERT_EQ(m.ReadDataSetRecord(1, 0), 1);
    const LiveData& d = m.liveData();
    EXPECT_EQ(m.recordTimeText(), ts);
    EXPECT_EQ(d.SectionFlow[0], written.SectionFlow[0]);
    EXPECT_EQ(d.SectionLevel[0], written.SectionLevel[0]);
    EXPECT_EQ(d.SectionVolumeTotal[0], 1000.0f);  // whole numbers in the file
    EXPECT_EQ(d.TotalFlow, written.TotalFlow);
    for (int p : {0, 1, 4}) {
        EXPECT_EQ(d.PathVelocity[p], written.PathVelocity[p]) << p;
        EXPECT_EQ(d.PathSnr[p], written.PathSnr[p]) << p;
        // The reader gives the number as it stands in the file and does not turn it back into
        // seconds, so it cannot be compared with `written`.
        EXPECT_EQ(d.PathEnvelopeRev[p], 1953.125f) << p;  // microseconds in the file
        EXPECT_EQ(d.PathStatus[p], written.PathStatus[p]) << p;
    }
    EXPECT_EQ(d.PathTravelFwd[1], NoValue);
    // Path 3 was off: its column in V is empty and it has no P file, so both kinds of value are
    // missing.
    EXPECT_EQ(d.PathVelocity[2], NoValue);
    EXPECT_EQ(d.PathVSound[2], NoValue);
    EXPECT_EQ(d.LevelValue[1], written.LevelValue[1]);
    EXPECT_EQ(d.LevelValue[2], NoValue);
    // The status of sections and inputs that are not in use was written too, so all words can be
    // compared.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d.SectionStatus[i], written.SectionStatus[i]) << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(d.LevelStatus[i], written.LevelStatus[i]) << i;

    ASSERT_EQ(m.ReadDataSetRecord(2, 0), 2);
    EXPECT_EQ(m.recordTimeText(), "03/15/24 14:06:09");
    // `d` refers to the live data of the meter, so after the second read it shows record 2.
    EXPECT_EQ(d.SectionFlow[0], -3.25f);

    // The same for the 3640 and its packed words.
    C3640 m3{&center};
    clearMasks(m3);
    // Path 10 in section 3. The read below passes section index 2 and finds the flow 10.5 + 2 and
    // the velocity 0.5 * 10.
    setMasks(m3, 2, 0x200, 0);
    fillLive(m3.liveData());
    const QString dir3 = testenv::freshDir("Data-3");
    ASSERT_TRUE(m3.AppendLiveRecord(dir3, prefix));
    m3.setDataSetKind(int32_t(DataSetKind::Csv));
    ASSERT_EQ(m3.OpenDataSet(dir3), 1);
    ASSERT_EQ(m3.ReadDataSetRecord(1, 2), 1);
    EXPECT_EQ(m3.liveData().SectionFlow[2], 12.5f);
    EXPECT_EQ(m3.liveData().PathVelocity[9], 5.0f);
    EXPECT_EQ(m3.liveData().PathWord, 1024);
    EXPECT_EQ(m3.liveData().SectionWord, 0x13);
    EXPECT_EQ(m3.liveData().LevelWord, 7);
}

TEST_F(LiveWriter, AFileThatCannotBeOpenedStopsThePoll)
{
    C3640 m{&center};
    clearMasks(m);
    setMasks(m, 0, 0x1, 0);
    // A folder of that name cannot be opened as a file, which stops the poll after some files have
    // already got their line.
    ASSERT_TRUE(QDir().mkpath(dir + "/" + prefix + " V.csv"));  // a folder where V belongs
    EXPECT_FALSE(m.AppendLiveRecord(dir, prefix));
    // The poll reaches none of its files: the ones before V lose the line
    // they got (and, new this poll, go again), the ones after never get it.
    EXPECT_FALSE(QFile::exists(dir + "/" + prefix + " Q1.csv"));
    EXPECT_FALSE(QFile::exists(dir + "/" + prefix + " T1.csv"));
    EXPECT_FALSE(QFile::exists(dir + "/" + prefix + " E.csv"));
    EXPECT_FALSE(QFile::exists(dir + "/" + prefix + " S.csv"));
    // A data folder that does not exist fails the poll in the same way.
    EXPECT_FALSE(m.AppendLiveRecord(testenv::processDir() + "/no/such/folder", prefix));
}

}  // namespace
