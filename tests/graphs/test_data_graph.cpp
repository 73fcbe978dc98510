// "Historical Data Review" offscreen: opened from the data-set list as the
// program opens it, the variables chosen in the selection and read from CSV,
// legacy and binary data sets, the buttons while and after reading, the
// window's minimum size and anchors, printing and saving; and the batched
// loader's picture against the line-by-line reading on real controls.
#include "graph_test_support.h"
#include "reference_load.h"

#include "base/file_utils.h"
#include "common/pdf_text.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "datalog/bin_record.h"
#include "graphs/data_graph_window.h"
#include "graphs/graph_data_select_dialog.h"
#include "graphs/historical_loader.h"
#include "gui/gui_helpers.h"
#include "link/comm_center.h"
#include "live/series_select_dialog.h"
#include "meter/c2930mb.h"
#include "meter/c3640.h"
#include "widgets/window_print.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

namespace {

using graphtest::later;
using graphtest::nothing;
using graphtest::select;
using graphtest::writeText;

// Total flow between 100 and 200 over a day, section 1's flow, and paths 1-2.
void writeCsvDataSet(const QString& folder)
{
    QByteArray s, q, v;
    QDateTime t(QDate(2024, 3, 15), QTime(0, 0, 0));
    // One line a minute, 1440 in all, so the last stamp is 23:59:00 and not the midnight after it.
    // The list entry and the time axis are checked against these two ends.
    for (int i = 0; i < 1440; ++i, t = t.addSecs(60)) {
        const QByteArray stamp = t.toString(QStringLiteral("MM/dd/yy HH:mm:ss")).toLatin1();
        // The sine runs through more than two full turns over the day and so comes close to both
        // 100 and 200; rounded up to a whole number, the top of the axis is 200.
        s += stamp + "," + QByteArray::number(150 + 50 * std::sin(i / 90.0), 'f', 6) + ",1\r\n";
        // Section 1's flow rises in a straight line from -20 to -20 + 1439 / 10 = 123.9, which
        // gives the right axis a negative lower end and an upper end that has to be rounded.
        q += stamp + "," + QByteArray::number(-20 + i / 10.0, 'f', 6) + ",2.5\r\n";
        // Ten path columns, of which the last eight are empty: paths 3 to 10 are present as fields
        // but have no values.
        v += stamp + "," + QByteArray::number(1 + std::cos(i / 40.0), 'f', 6) + ",2.0,,,,,,,,\r\n";
    }
    writeText(folder + QStringLiteral("/03152024 S.csv"), s);
    writeText(folder + QStringLiteral("/03152024 Q1.csv"), q);
    writeText(folder + QStringLiteral("/03152024 V.csv"), v);
    QByteArray es;
    // The stamps are taken from the S lines so that both files cover the same minutes. The piece
    // after the last line break is empty and skipped, and cutting at the first comma also leaves
    // the carriage return behind.
    for (const QByteArray& line : s.split('\n'))
        if (!line.isEmpty())
            es += line.left(line.indexOf(',')) + ",1,1,0,0,0\r\n";
    writeText(folder + QStringLiteral("/03152024 ES.csv"), es);
}

// Writes records of fixed size: the date in bytes 0 to 3, the time in bytes 4 to 7 and the total
// flow as a float at byte 108. The rest stays zero. The minute is the record number mod 60, so
// with more than 60 records the stamps would start again from 14:00.
void writeBinLog(const QString& path, int records)
{
    QByteArray bytes(records * BinRecordBytes, '\0');
    for (int i = 0; i < records; ++i) {
        char* rec = bytes.data() + i * BinRecordBytes;
        // The date is packed as year, month and day from the low end: 24, then 3 from bit 16 and
        // 15 from bit 24. The time has the hour from bit 8 and the minute from bit 16.
        const uint32_t date = 24u | (3u << 16) | (15u << 24);
        const uint32_t time = (14u << 8) | uint32_t(i % 60) << 16;
        std::memcpy(rec, &date, 4);
        std::memcpy(rec + 4, &time, 4);
        const float total = 10.0f + float(i);
        std::memcpy(rec + 8 + 100, &total, 4);
    }
    writeText(path, bytes);
}

// Gives each test a meter, a start folder and a Data folder below it. The order of the members
// matters, as the meter is built on the centre and root is made from start.
struct DataGraph : testing::Test {
    ScriptedHost host;
    CCommCenter center;
    C2930MB meter{&center};
    QString start = testenv::freshDir(QStringLiteral("start"));
    QString root = start + QStringLiteral("/Data");

    void SetUp() override
    {
        setStartFolder(start);
        QDir().mkpath(root);
        // The list does not know the graph window; it calls this opener and gets the window's
        // result back, which decides whether the list closes as well.
        CSeriesSelect::setGraphOpener([](CMeter& m, const QString& folder, DataSetKind kind, const QString& entry,
                                         QWidget* parent) { return CDataGraph::run(&m, folder, kind, entry, parent); });
    }
    // Both hooks are static and would live on into the next test, the printer chooser with
    // references to locals that are gone by then.
    void TearDown() override
    {
        CSeriesSelect::setGraphOpener({});
        SetPrinterChooser({});
    }
    static QPushButton* button(QWidget* w, const char* name) { return gui::child<QPushButton>(w, name); }
};

// Each step of the script meets one modal window in the order they come up: the list, the graph
// window, the selection, and the graph window again once the files are read. The checks therefore
// sit in the last step, and the results of the list are looked at after exec().
TEST_F(DataGraph, PlotDataFromTheListReadsTheSeriesAndCloseEndsBoth)
{
    writeCsvDataSet(root + QStringLiteral("/Data-1"));
    CSeriesSelect list(meter, CSeriesSelect::Graph, nullptr);
    list.fillList();
    ASSERT_EQ(list.entries().size(), 1);
    const QString entry = list.entries()[0];
    EXPECT_EQ(entry, QStringLiteral("Data-1: 03/15/24 00:00:00 to 03/15/24 23:59:00"));
    QString caption;
    gui::ModalScript script;
    script.then([&](QDialog* d) {
        EXPECT_EQ(d, &list);
        // This click goes through later(), while the closing buttons are clicked at once: it opens
        // further modal windows, and the steps that answer those come after this one.
        later(button(&list, "plotButton"));
    });
    script.then(nothing);  // the graph window, before its first tick
    // The caption is filled in when the selection comes up and can be compared only after exec().
    script.then(select({0, 74 + 1}, &caption));
    script.then([&](QDialog* d) {
        auto* w = qobject_cast<CDataGraph*>(d);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Historical Data Review"));
        EXPECT_TRUE(w->initialised());
        ASSERT_EQ(w->records().size(), 2u);
        EXPECT_TRUE(w->records()[0].loaded);
        EXPECT_EQ(w->leftCount(), 1);
        EXPECT_EQ(w->rightCount(), 1);
        CDgraph_ctrl& g = w->graph();
        EXPECT_EQ(g.PointCount(0), 1440);
        EXPECT_EQ(g.PointCount(1), 1440);
        EXPECT_EQ(g.GetAxisMin(1), 0);    // 100 .. 200 with the initial 0 .. 10
        EXPECT_EQ(g.GetAxisMax(1), 200);
        // The flow's range encloses the initial 0 .. 10 at both ends, so here the data alone set
        // the axis.
        EXPECT_EQ(g.GetAxisMin(3), -20);
        EXPECT_EQ(g.GetAxisMax(3), 124);  // ceil(123.9)
        // The time axis runs from the first stamp to the last, without rounding. Exact comparison
        // works because the expected value goes through the same conversion.
        EXPECT_EQ(g.GetAxisMin(0), OleDateOfTimeStamp(QStringLiteral("03/15/24 00:00:00")));
        EXPECT_EQ(g.GetAxisMax(0), OleDateOfTimeStamp(QStringLiteral("03/15/24 23:59:00")));
        EXPECT_EQ(g.GetAxisType(0), 4);
        EXPECT_TRUE(g.GetZoomEnable());
        EXPECT_TRUE(g.GetPanEnable());
        EXPECT_EQ(g.GetGraphTitle(), QStringLiteral("Historical Graph"));
        EXPECT_EQ(w->statusLineText(), entry);
        for (const char* name : {"closeButton", "printButton", "saveButton", "dataSeriesButton", "dataSetButton",
                                 "graphButton", "help2Button"})
            EXPECT_FALSE(button(w, name)->isHidden()) << name;
        // Pausing belongs to the live graph; the historical window has its own set of buttons and
        // keeps these two hidden.
        EXPECT_TRUE(button(w, "pauseButton")->isHidden());
        EXPECT_TRUE(button(w, "helpButton")->isHidden());
        EXPECT_TRUE(gui::child<QProgressBar>(w, "progressBar")->isHidden());
        button(w, "closeButton")->click();
    });
    list.exec();
    EXPECT_EQ(caption, QStringLiteral("Data Set ") + entry);
    EXPECT_EQ(list.result(), QDialog::Accepted);  // "Close" ended the list too
    // Opening the graph from the list leaves the kind of the data set on the meter.
    EXPECT_EQ(meter.dataSetKind(), int32_t(DataSetKind::Csv));
    EXPECT_TRUE(host.messages().isEmpty()) << host.messages().join(QLatin1Char('|')).toStdString();
}

TEST_F(DataGraph, UnreadableFileLeavesTheWindowUsableAndDataSetGoesBack)
{
    const QString folder = root + QStringLiteral("/Data-1");
    writeCsvDataSet(folder);
    // The real file has to go first, since QFile::link() does not replace an existing one. The
    // link leads nowhere: the folder still lists a V file, so the velocity can be chosen, but
    // opening it fails.
    QFile::remove(folder + QStringLiteral("/03152024 V.csv"));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/nowhere"), folder + QStringLiteral("/03152024 V.csv")));
    gui::ModalScript script;
    script.then(nothing);
    script.then(select({24}));
    script.then([&](QDialog* d) {
        auto* w = qobject_cast<CDataGraph*>(d);
        ASSERT_NE(w, nullptr);
        // The failure is reported once, and the series stays in the records as not loaded.
        EXPECT_EQ(host.messages(), QStringList{QStringLiteral("Unable to open File")});
        EXPECT_FALSE(w->records()[0].loaded);
        for (const char* name : {"closeButton", "printButton", "saveButton", "dataSeriesButton", "dataSetButton"})
            EXPECT_FALSE(button(w, name)->isHidden()) << name;
        EXPECT_TRUE(gui::child<QProgressBar>(w, "progressBar")->isHidden());
        // Data Series still works: a series that reads.
        host.clear();
        later(button(w, "dataSeriesButton"));
    });
    // The selection is set to just this code, so the velocity ticked before goes away and its
    // unreadable file is not tried again.
    script.then(select({0}));
    script.then([&](QDialog* d) {
        auto* w = qobject_cast<CDataGraph*>(d);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(host.messages().isEmpty());
        EXPECT_EQ(w->records().size(), 1u);  // the velocity was unticked
        EXPECT_EQ(w->graph().PointCount(0), 1440);
        button(w, "dataSetButton")->click();
    });
    const int result = CDataGraph::run(&meter, folder, DataSetKind::Csv, QStringLiteral("Data-1: x"), nullptr);
    // "Data Set" ends the window with Rejected, which is what leaves the list open; "Close" ends
    // it with Accepted, and the list then closes too.
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST_F(DataGraph, BinaryLogAndItsLegacyQualification)
{
    const QString folder = root + QStringLiteral("/Data-2");
    writeBinLog(folder + QStringLiteral("/log.bin"), 50);
    gui::ModalScript script;
    script.then(nothing);
    script.then(select({0}));
    script.then([&](QDialog* d) {
        auto* w = qobject_cast<CDataGraph*>(d);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->graph().PointCount(0), 50);
        // The totals run from 10 to 10 + 49 = 59, already a whole number, so rounding up changes
        // nothing.
        EXPECT_EQ(w->graph().GetAxisMax(1), 59);
        later(button(w, "dataSeriesButton"));
    });
    // "Data Series" qualifies by the legacy rules, which find nothing in a log.
    script.then([](QDialog* s) {
        auto* select = qobject_cast<CGraphDataSelect*>(s);
        ASSERT_NE(select, nullptr);
        for (int k = 0; k < kGraphVariables; ++k)
            EXPECT_FALSE(select->box(k)->isEnabled()) << k;
        // Cancelling this later selection returns to the graph window, where the next step finds
        // it. Only a cancel in the first selection leaves the window altogether.
        gui::child<QPushButton>(s, "cancelButton")->click();
    });
    script.then([&](QDialog* d) {
        auto* w = qobject_cast<CDataGraph*>(d);
        ASSERT_NE(w, nullptr);
        // The status line shows the entry handed to run() as it is, also for a log.
        EXPECT_EQ(w->statusLineText(), QStringLiteral("Data-2: log"));
        button(w, "closeButton")->click();
    });
    EXPECT_EQ(CDataGraph::run(&meter, folder, DataSetKind::Binary, QStringLiteral("Data-2: log"), nullptr),
              QDialog::Accepted);
}

TEST_F(DataGraph, OtherModelsGetOnlyWhatQualifies)
{
    writeCsvDataSet(root + QStringLiteral("/Data-1"));
    C3640 m3640(&center);
    gui::ModalScript script;
    script.then(nothing);
    script.then([](QDialog* s) {
        auto* select = qobject_cast<CGraphDataSelect*>(s);
        ASSERT_NE(select, nullptr);
        // Total flow, section 1's flow and the velocity of path 2 have values in the files. Box 26
        // is the velocity of path 3, whose column is there but empty, and 34 is the first code of
        // the next group of ten paths.
        EXPECT_TRUE(select->box(0)->isEnabled());
        EXPECT_TRUE(select->box(1)->isEnabled());
        EXPECT_TRUE(select->box(25)->isEnabled());
        EXPECT_FALSE(select->box(26)->isEnabled());
        EXPECT_FALSE(select->box(34)->isEnabled());
        gui::child<QPushButton>(s, "cancelButton")->click();
    });
    // Cancel in the first selection goes back to the list.
    EXPECT_EQ(CDataGraph::run(&m3640, root + QStringLiteral("/Data-1"), DataSetKind::Csv, QStringLiteral("x"), nullptr),
              QDialog::Rejected);
}

TEST_F(DataGraph, MinimumSizeAnchorsPrintAndSave)
{
    writeCsvDataSet(root + QStringLiteral("/Data-1"));
    const QString pdf = testenv::freshDir() + QStringLiteral("/graph.pdf");
    const QString bmp = testenv::freshDir() + QStringLiteral("/graph.bmp");
    // Takes the place of the printer dialog: the output goes to a PDF file, and true stands for a
    // dialog that was accepted.
    SetPrinterChooser([&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    });
    // The name is queued before the window opens, because the click on Save asks for it in the
    // middle of the script.
    host.queueSaveFile(bmp);
    gui::ModalScript script;
    script.then(nothing);
    script.then(select({0}));
    script.then([&](QDialog* d) {
        auto* w = qobject_cast<CDataGraph*>(d);
        ASSERT_NE(w, nullptr);
        QWidget* close = button(w, "closeButton");
        QWidget* graphButton = button(w, "graphButton");
        QWidget* status = gui::child<QLabel>(w, "statusLine");
        // The distances are taken before the window grows. "Close" has to keep its distance from
        // the bottom, "Graph" its distance from the right edge, and the status line its margin,
        // which means that it gets wider.
        const int closeFromBottom = w->height() - close->geometry().top();
        const int graphFromRight = w->width() - graphButton->geometry().left();
        const int statusMargin = w->width() - status->geometry().width();
        // Four times the window's bottom below the top of "Close", on screen.
        const int closeTop = w->mapToGlobal(close->geometry().topLeft()).y();
        // QRect::bottom() is the last row inside, so 1 is added to get the true edge. With the
        // edge at 620 and "Close" starting at 580, the least height is 4 * 40 = 160.
        EXPECT_EQ(w->minimumWindowSize().height(), 4 * (w->frameGeometry().bottom() + 1 - closeTop));
        w->resize(w->width() + 200, w->height() + 120);
        // The events are let through so that the new layout is in place before the positions are
        // read.
        QApplication::processEvents();
        EXPECT_EQ(w->height() - close->geometry().top(), closeFromBottom);
        EXPECT_EQ(w->width() - graphButton->geometry().left(), graphFromRight);
        EXPECT_EQ(w->width() - status->geometry().width(), statusMargin);
        const QRect g = w->graph().widget()->geometry();
        // The graph keeps 3 pixels free on the left, 2 above and 5 on the right, and ends 4 pixels
        // above "Close": 2 + (top - 6) = top - 4.
        EXPECT_EQ(g, QRect(3, 2, w->width() - 8, close->geometry().top() - 6));
        // Below the minimum: back to it.
        w->resize(100, 80);
        QApplication::processEvents();
        EXPECT_EQ(w->size(), w->minimumSize());
        // Even at the smallest size the graph must not run down over the row of buttons.
        EXPECT_GE(close->geometry().top(), w->graph().widget()->geometry().bottom());

        EXPECT_TRUE(w->printPicture(QStringLiteral("Datagraph")));
        button(w, "saveButton")->click();
        button(w, "closeButton")->click();
    });
    CDataGraph::run(&meter, root + QStringLiteral("/Data-1"), DataSetKind::Csv, QStringLiteral("Data-1: x"), nullptr);
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess info;
    // Needs the pdfinfo tool on the machine; if it cannot be started, waitForFinished() gives
    // false and the test stops here. The title handed to printPicture() has to turn up in the
    // document's data.
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(10000));
    EXPECT_TRUE(info.readAllStandardOutput().contains("Datagraph"));
    QFile saved(bmp);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // A BMP file starts with the two letters BM.
    EXPECT_EQ(saved.read(2), QByteArray("BM"));
}

TEST(HistoricalPictures, BatchedLoadDrawsWhatTheLineByLineReadingDraws)
{
    ScriptedHost host;
    CCommCenter center;
    C2930MB meter(&center);
    const QString folder = testenv::freshDir(QStringLiteral("pictures")) + QStringLiteral("/Data-1");
    writeCsvDataSet(folder);
    // No window runs here to set the kind, so it is set by hand before either reading.
    meter.setDataSetKind(int32_t(DataSetKind::Csv));
    GraphSelection selection;
    for (int c : {0, 24, 25, 74 + 1})
        selection.set(c, true);
    // Two parents of the same size let both graphs have the same layout. They are declared before
    // the graphs and so outlive them.
    QWidget parents[2];
    CDgraph_ctrl graphs[2];
    std::vector<PlottedSeries> records[2];
    for (int i = 0; i < 2; ++i) {
        parents[i].resize(900, 500);
        ASSERT_TRUE(graphs[i].Create(&parents[i], QRect(0, 0, 900, 500))) << graphs[i].errorString().toStdString();
        SetUpHistoricalGraph(graphs[i]);
        int added = 0;
        SynchroniseSeries(graphs[i], selection, records[i], PaletteRule::ByCode, added);
    }
    // The first graph is filled line by line, the second by the batched loader, from the same
    // files and with the same series. Whatever differs afterwards comes from the way of loading.
    referenceLoad(graphs[0], folder, DataSetKind::Csv, meter, records[0]);
    HistoricalLoadView quiet;
    LoadHistoricalSeries(graphs[1], folder, DataSetKind::Csv, 2, records[1], quiet);
    // Ranges and point counts come before the pictures, because a difference there says more than
    // two unequal images. Axis 0 is time, 1 the left and 3 the right one.
    for (short a : {0, 1, 3}) {
        EXPECT_EQ(graphs[0].GetAxisMin(a), graphs[1].GetAxisMin(a)) << a;
        EXPECT_EQ(graphs[0].GetAxisMax(a), graphs[1].GetAxisMax(a)) << a;
    }
    for (short s = 0; s < 4; ++s)
        EXPECT_EQ(graphs[0].PointCount(s), graphs[1].PointCount(s)) << s;
    const QImage want = graphs[0].widget()->grab().toImage();
    const QImage got = graphs[1].widget()->grab().toImage();
    EXPECT_EQ(want, got);
    // And the picture is not empty: the total flow's colour is on it.
    bool found = false;
    // Palette entry 0x004F6F with its bytes in the order red, green, blue. Two graphs that both
    // drew nothing would be equal as well, so the comparison alone proves too little.
    const QColor flow(0x6F, 0x4F, 0x00);
    for (int y = 0; y < got.height() && !found; ++y)
        for (int x = 0; x < got.width() && !found; ++x)
            found = got.pixelColor(x, y) == flow;
    EXPECT_TRUE(found);
}

}  // namespace

namespace {

TEST(DataSetListStamps, AFirstFileThatCannotBeReadIsReportedAndNotListed)
{
    // A first file that cannot be read: a link to a process's memory, which
    // lies outside the folder and fails on reading anyway.
    ScriptedHost host;
    CCommCenter center;
    C2930MB meter(&center);
    const QString root = testenv::freshDir(QStringLiteral("root"));
    QDir().mkpath(root + QStringLiteral("/Data-1"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), root + QStringLiteral("/Data-1/0315Q1")));
    // The second folder can be read and must still be listed, although the one before it failed.
    // With a single line, its first and last stamps are the same.
    writeText(root + QStringLiteral("/Data-2/03152024 S.csv"), "03/15/24 10:00:00,1,1\r\n");
    CSeriesSelect list(meter, CSeriesSelect::Graph, nullptr);
    list.setDataRoot(root);
    list.fillList();
    EXPECT_EQ(list.entries(), QStringList{QStringLiteral("Data-2: 03/15/24 10:00:00 to 03/15/24 10:00:00")});
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("File System Error: Unable to find first saved record time stamp")});
}

}  // namespace
