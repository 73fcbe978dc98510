// The data-set list: what it lists under the data root, "Browse", and "Go"
// handing the chosen data set to the record view.
#include "test_path_vars_fixture.h"

#include "base/file_utils.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "datalog/bin_record.h"
#include "live/rec_view_window.h"
#include "live/series_select_dialog.h"
#include "datalog/time_stamp.h"
#include "meter/c2930mb.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QtEndian>

namespace {

using live::ScriptedMeter;

// ASSERT_TRUE returns from the function it stands in, so this helper and writeBinLog return void;
// a failed open marks the test as failed, but the calling test runs on. The QFile closes when it
// goes out of scope, so the text is on disk before a dialog scans the folder.
void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A .bin log of `records` records one minute apart from 03/15/2024 14:05:09.
void writeBinLog(const QString& path, int records)
{
    // Beyond the two stamp words set below, the bytes of a record stay zero.
    QByteArray bytes(records * BinRecordBytes, '\0');
    for (int i = 0; i < records; ++i) {
        // Byte 0 holds the two-digit year, byte 2 the month and byte 3 the day, so 03/15/24 packs
        // to 0x0F030018.
        const uint32_t date = 24u | (3u << 16) | (15u << 24);
        // Byte 1 holds the hour, byte 2 the minute and byte 3 the second: record 0 packs to
        // 0x09050E00. The minute is 5 + i with no carry into the hour, so the times stay valid up
        // to 55 records.
        const uint32_t time = (14u << 8) | uint32_t(5 + i) << 16 | (9u << 24);
        qToLittleEndian(date, bytes.data() + i * BinRecordBytes);
        qToLittleEndian(time, bytes.data() + i * BinRecordBytes + 4);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The member order matters: meter takes the address of center, and root is built from start.
// GoogleTest makes a new fixture for each test, so selections and messages do not carry over.
struct SeriesSelect : testing::Test {
    ScriptedHost host;
    CCommCenter center;
    C2930MB meter{&center};
    QString start = testenv::freshDir(QStringLiteral("start"));
    QString root = start + QStringLiteral("/Data");

    void SetUp() override
    {
        setStartFolder(start);
        QDir().mkpath(root);
    }
    // Kept out of SetUp so that a test can begin with no data sets. The folders pair two readable
    // logs with two that have no files of their own and two whose file gives no span.
    void makeDataSets()
    {
        QDir().mkpath(root + QStringLiteral("/Data-1"));
        writeText(root + QStringLiteral("/Data-1/03152024 S.csv"),
                  "03/15/24 14:05:09,1.000000,2\r\n03/15/24 14:06:09,1.500000,3\r\n03/15/24 14:07:09,2.000000,4\r\n");
        QDir().mkpath(root + QStringLiteral("/Data-2"));
        writeBinLog(root + QStringLiteral("/Data-2/log.bin"), 3);
        QDir().mkpath(root + QStringLiteral("/Data-3"));                 // empty
        QDir().mkpath(root + QStringLiteral("/Data-4/sect1/inner"));     // only folders
        QDir().mkpath(root + QStringLiteral("/Data-5"));
        writeText(root + QStringLiteral("/Data-5/03152024 Q1.csv"), "x,1\r\n");   // no time stamp
        QDir().mkpath(root + QStringLiteral("/Data-6"));
        writeText(root + QStringLiteral("/Data-6/03152024.IFV"), "03/15/24 14:05:09,1\r\n");   // not read
    }
};

TEST_F(SeriesSelect, ListsTheDataSetsWithFilesAndTheirSpans)
{
    makeDataSets();
    CSeriesSelect dialog(meter, CSeriesSelect::RecordView, nullptr);
    dialog.fillList();
    // Data-3 and Data-4 are left out because neither holds a file directly. Data-5 and Data-6 do
    // hold one, so they are listed with both ends of the span blank. The CSV span has two-digit
    // years, the binary span four-digit ones.
    EXPECT_EQ(dialog.entries(), (QStringList{
                                    QStringLiteral("Data-1: 03/15/24 14:05:09 to 03/15/24 14:07:09"),
                                    QStringLiteral("Data-2: 03/15/2024 14:05:09 to 03/15/2024 14:07:09"),
                                    QStringLiteral("Data-5:  to "),
                                    QStringLiteral("Data-6:  to "),
                                }));
    EXPECT_EQ(dialog.dataRoot(), root);
    EXPECT_EQ(dialog.currentFolder(), root + QStringLiteral("/Data-1"));
    EXPECT_EQ(dialog.currentKind(), DataSetKind::Csv);
    // Choosing another entry has to change the folder and the kind together, since Data-2 is a
    // binary log.
    gui::child<QComboBox>(&dialog, "dataSetList")->setCurrentIndex(1);
    EXPECT_EQ(dialog.currentFolder(), root + QStringLiteral("/Data-2"));
    EXPECT_EQ(dialog.currentKind(), DataSetKind::Binary);
    EXPECT_TRUE(host.messages().isEmpty());
    // The dialog is not shown here, so isVisible would be false for every button; isHidden tells
    // which ones were hidden explicitly.
    EXPECT_TRUE(gui::child<QPushButton>(&dialog, "plotButton")->isHidden());
    EXPECT_FALSE(gui::child<QPushButton>(&dialog, "goButton")->isHidden());
    EXPECT_FALSE(gui::child<QPushButton>(&dialog, "browseButton")->isHidden());
}

TEST_F(SeriesSelect, AnEmptyRootSaysSo)
{
    // An empty folder under the root is not a data set, so the list stays empty and the message
    // appears.
    QDir().mkpath(root + QStringLiteral("/Data-1"));
    CSeriesSelect dialog(meter, CSeriesSelect::Graph, nullptr);
    dialog.fillList();
    EXPECT_TRUE(dialog.entries().isEmpty());
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("There are no Datafiles to Review")});
    EXPECT_FALSE(gui::child<QPushButton>(&dialog, "plotButton")->isHidden());
    EXPECT_TRUE(gui::child<QPushButton>(&dialog, "goButton")->isHidden());
}

TEST_F(SeriesSelect, GoOpensTheRecordViewOfTheSelectedDataSet)
{
    // A real live data set of the scripted 3640 layout, read by a 3640.
    CCommCenter c;
    ScriptedMeter writer(&c);
    C3640 reader(&c);
    const QString folder = root + QStringLiteral("/Data-1");
    QDir().mkpath(folder);
    // The fixed time gives all three records the stamp 14:05:09, which the window title is checked
    // against below.
    setLocalNowSource([] { return QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9)); });
    for (int i = 0; i < 3; ++i) {
        writer.fill();
        ASSERT_TRUE(writer.AppendLiveRecord(folder, QStringLiteral("03152024")));
    }
    setLocalNowSource({});

    CSeriesSelect dialog(reader, CSeriesSelect::RecordView, nullptr);
    dialog.fillList();
    ASSERT_EQ(dialog.entries().size(), 1);
    QString title, status, records;
    // The handler is set before the click because the click returns only after the modal view has
    // closed. The texts are copied out while the view still exists.
    gui::onNextModal([&](QDialog* d) {
        auto* view = qobject_cast<CRecView*>(d);
        ASSERT_NE(view, nullptr);
        // view is captured by value because it is a local of the outer handler, which has returned
        // when the timer fires. The strings can be captured by reference, as the test is still
        // waiting inside click().
        QTimer::singleShot(50, view, [&, view] {
            title = view->windowTitle();
            status = view->statusLineText();
            records = QString::number(view->recordCount());
            view->reject();
        });
    }, &dialog);
    gui::child<QPushButton>(&dialog, "goButton")->click();
    EXPECT_EQ(title, QStringLiteral("Record View - 03/15/24 14:05:09"));
    EXPECT_EQ(status, QStringLiteral("  Showing Data from ") + dialog.entries().first());
    EXPECT_EQ(records, QStringLiteral("3"));
    EXPECT_EQ(reader.dataSetKind(), int32_t(DataSetKind::Csv));
    EXPECT_FALSE(reader.playback());
}

TEST_F(SeriesSelect, BrowseAddsTheChosenDataSetAndEarlierEntriesKeepTheirFolders)
{
    makeDataSets();
    const QString elsewhere = testenv::freshDir(QStringLiteral("archive")) + QStringLiteral("/Run-7");
    QDir().mkpath(elsewhere);
    writeText(elsewhere + QStringLiteral("/01022023 S.csv"), "01/02/23 10:00:00,1.0,2\r\n01/02/23 11:00:00,1.0,2\r\n");

    CSeriesSelect dialog(meter, CSeriesSelect::RecordView, nullptr);
    dialog.fillList();
    // The answer is queued before the click, because the file request is answered during it.
    host.queueOpenFile(elsewhere + QStringLiteral("/01022023 S.csv"));
    gui::child<QPushButton>(&dialog, "browseButton")->click();
    ASSERT_EQ(host.fileRequests().size(), 1u);
    EXPECT_EQ(host.fileRequests()[0].filter,
              QStringLiteral("Legacy Datalog Files (*.)|*.|CSV Datafiles (*.csv)|*.csv|Binary Datalog Files (*.bin)|*.bin||"));
    // Four entries come from the root and the fifth is Run-7, named after the folder of the chosen
    // file.
    ASSERT_EQ(dialog.entries().size(), 5);
    EXPECT_EQ(dialog.entries().last(), QStringLiteral("Run-7: 01/02/23 10:00:00 to 01/02/23 11:00:00"));
    EXPECT_EQ(dialog.currentFolder(), elsewhere);
    EXPECT_EQ(dialog.dataRoot(), QFileInfo(elsewhere).absolutePath());
    // dataRoot now points to the parent of Run-7, yet entry 0 must still lead to the first root.
    // An entry therefore needs its own full folder, not a name joined to the current root.
    gui::child<QComboBox>(&dialog, "dataSetList")->setCurrentIndex(0);
    EXPECT_EQ(dialog.currentFolder(), root + QStringLiteral("/Data-1"));

    // A folder chosen itself is the data set; a cancelled choice adds nothing.
    host.queueOpenFile(root + QStringLiteral("/Data-2"));
    dialog.browse();
    EXPECT_EQ(dialog.currentFolder(), root + QStringLiteral("/Data-2"));
    EXPECT_EQ(dialog.currentKind(), DataSetKind::Binary);
    host.queueOpenFile(std::nullopt);
    dialog.browse();
    // Five entries plus Data-2, which is added a second time although fillList had listed it
    // already. The cancelled choice leaves the count at six.
    EXPECT_EQ(dialog.entries().size(), 6);
}

TEST_F(SeriesSelect, TheBrowseFilterFollowsTheModel)
{
    CCommCenter c;
    C3640 m3640(&c);
    CSeriesSelect dialog(m3640, CSeriesSelect::RecordView, nullptr);
    host.queueOpenFile(std::nullopt);
    dialog.browse();
    ASSERT_EQ(host.fileRequests().size(), 1u);
    // The 3640 gets no binary entry, unlike the C2930MB in the test above.
    EXPECT_EQ(host.fileRequests()[0].filter,
              QStringLiteral("Legacy Datalog Files (*.)|*.|CSV Datafiles (*.csv)|*.csv||"));
}

TEST_F(SeriesSelect, RunNeedsAMeter)
{
    CSeriesSelect::run(nullptr, CSeriesSelect::RecordView, nullptr);
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("A flowmeter type must be chosen first")});
}

} // namespace
