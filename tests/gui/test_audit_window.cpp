// View > Audit Trail, offscreen: the rows of the start folder's log, the
// filter, the CSV export, a hostile value kept in its cell, the help topic,
// and the menu item that opens the one window. The screenshot for the docs
// is taken under xvfb-run (PELION_SHOT_DIR set), skipped otherwise.
#include "shell_fixture.h"
#include "screen_capture.h"

#include "app/audit_window.h"
#include "common/read_all.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "params/audit_log.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QHeaderView>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Everything but the operation, the result and the minute is fixed, the time included: minute 2
// gives 18:02:05 UTC. Two calls with the same arguments therefore give equal records.
AuditRecord record(const QString& operation, const QString& result, int minute)
{
    AuditRecord r;
    r.time = QDateTime(QDate(2027, 1, 4), QTime(18, minute, 5), Qt::UTC);
    r.user = "ops";
    r.host = "plant-pc";
    r.family = "2930+";
    r.link = "TCP 10.0.0.7:502";
    r.meterId = 1;
    r.firmware = "3.12";
    r.operation = operation;
    r.result = result;
    return r;
}

// The tests rely on the order: row 0 has two changes, row 1 is the clock, row 2 has a result other
// than "ok" and row 3 holds the awkward text. A test may write one call's list and compare with
// another's.
QList<AuditRecord> sampleRecords()
{
    AuditRecord transmit = record("Transmit parameters", "ok", 1);
    transmit.changes = {{"Section 1.PipeArea", "2.500000", "3.000000"}, {"System.FlowScale", "1.000000", "1.250000"}};
    AuditRecord clock = record("Set clock", "ok", 2);
    clock.changes = {{"Clock", "?", "01/04/2027 18:02:05"}};
    AuditRecord failed = record("Send Section 2 parameters", "Unable to send Section Parameters to the flowmeter", 3);
    failed.changes = {{"Section 2.MinGoodPaths", "2", "3"}};
    // A leading equals sign is what a spreadsheet takes for a formula; the line end, comma and
    // quotes below are the characters that CSV has to quote.
    AuditRecord hostile = record("=cmd|' /C calc'!A0", "ok", 4);
    hostile.user = "evil\nsecond line";
    hostile.link = "a,\"b\"";
    return {transmit, clock, failed, hostile};
}

// Appends, so a second call on the same path adds to the records already there. The check is an
// EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
QString writeLog(const QString& path, const QList<AuditRecord>& records)
{
    for (const AuditRecord& r : records)
        EXPECT_TRUE(AppendAuditRecord(path, r));
    return path;
}

// Reads through the table's own model, so row 0 is the first row left by the filter, not the first
// record of the log. The QVariant lets a caller see that a role has no value.
QVariant data(const QTableView* t, int row, int column, int role = Qt::DisplayRole)
{
    return t->model()->index(row, column).data(role);
}
QString cell(const QTableView* t, int row, int column) { return data(t, row, column).toString(); }
int rows(const QTableView* t) { return t->model()->rowCount(); }

// Types into the real filter field and watches the row count, after checking the unfiltered cells,
// their tooltips and colours.
TEST(AuditWindow, RowsFilterAndFailedWritesInRed)
{
    ScriptedHost host;
    const QString path = writeLog(testenv::freshDir("audit") + "/audit.log", sampleRecords());
    CAuditWindow window;
    window.setLogPath(path);
    window.show();
    QTableView* table = window.table();
    ASSERT_EQ(rows(table), 4);
    EXPECT_EQ(table->model()->columnCount(), AuditColumnTitles().size());
    EXPECT_EQ(table->model()->headerData(7, Qt::Horizontal).toString(), "Operation");
    EXPECT_EQ(cell(table, 0, 7), "Transmit parameters");
    EXPECT_EQ(cell(table, 0, 8), "Section 1.PipeArea 2.500000 -> 3.000000; System.FlowScale 1.000000 -> 1.250000");
    EXPECT_EQ(data(table, 0, 8, Qt::ToolTipRole).toString(),
              QString::fromUtf8("Section 1.PipeArea: 2.500000 \u2192 3.000000\nSystem.FlowScale: 1.000000 \u2192 1.250000"));
    // A line end in a value stays inside its cell.
    EXPECT_EQ(cell(table, 3, 1), "evil\\nsecond line");
    // Row 2 is the record whose result is an error text; row 0 ended "ok" and must give no colour
    // of its own, so that the table's default applies.
    EXPECT_EQ(data(table, 2, 9, Qt::ForegroundRole).value<QColor>(), QColor(0xB0, 0x00, 0x00));
    EXPECT_FALSE(data(table, 0, 9, Qt::ForegroundRole).isValid());
    // What was done and how it ended come first on screen.
    EXPECT_EQ(table->horizontalHeader()->logicalIndex(1), 7);
    // Position 3 on screen shows model column 9. The columns are moved in the header, so cell()
    // still finds the operation at 7 and the result at 9.
    EXPECT_EQ(table->horizontalHeader()->logicalIndex(3), 9);

    // Lower case finds "Section 1.PipeArea" in the changes of the first record and "Send Section 2
    // parameters" in the operation of the third, so case is ignored and more than one column is
    // searched.
    QTest::keyClicks(window.filterEdit(), "section");
    ASSERT_EQ(rows(table), 2);
    EXPECT_EQ(cell(table, 0, 7), "Transmit parameters");
    EXPECT_EQ(cell(table, 1, 7), "Send Section 2 parameters");
    // The keys are added to what is there, making "section unable". No cell holds those words side
    // by side, so each word has to be looked for separately and both must be found.
    QTest::keyClicks(window.filterEdit(), " unable");
    ASSERT_EQ(rows(table), 1);
    EXPECT_EQ(cell(table, 0, 7), "Send Section 2 parameters");
    EXPECT_TRUE(gui::child<QLabel>(&window, "countLabel")->text().startsWith("1 of 4 records"));
    window.filterEdit()->clear();
    EXPECT_EQ(rows(table), 4);
}

// Compares the files with AuditCsv() of the expected records, and pins the format itself with
// literal text, since the first comparison alone would accept any format that AuditCsv() gives.
TEST(AuditWindow, ExportWritesTheRowsShownAsCsv)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir("audit");
    const QString path = writeLog(dir + "/audit.log", sampleRecords());
    CAuditWindow window;
    window.setLogPath(path);
    window.show();
    // This host is in each of the four sample records, so a filter is set and yet the whole list
    // is expected in the file.
    window.setFilterText("plant-pc");
    // The answer to the file dialog has to be queued before the click that asks for it.
    host.queueSaveFile(dir + "/all.csv");
    QTest::mouseClick(gui::child<QPushButton>(&window, "exportButton"), Qt::LeftButton);
    const QByteArray all = readAll(dir + "/all.csv");
    EXPECT_EQ(all, AuditCsv(sampleRecords()));
    // Splitting at the newline leaves the carriage return of the CRLF row end on the header. The
    // name hides the rows() helper for the rest of this test.
    const QList<QByteArray> rows = all.split('\n');
    EXPECT_EQ(rows[0], "Time,User,Host,Family,Link,Meter ID,Firmware,Operation,Changes,Result\r");
    // The hostile row: the formula is defused, the comma and quotes quoted,
    // the line end kept inside its quoted cell.
    EXPECT_TRUE(all.contains("\"evil\nsecond line\""));
    // Quotes inside a quoted cell are doubled: a,"b" becomes "a,""b""".
    EXPECT_TRUE(all.contains(",\"a,\"\"b\"\"\","));
    // An apostrophe goes before the equals sign. This cell holds no comma, double quote or line
    // end, so it stands unquoted.
    EXPECT_TRUE(all.contains(",'=cmd|' /C calc'!A0,"));

    // Leaves the "Set clock" record alone, which is sample number 1.
    window.setFilterText("clock");
    host.queueSaveFile(dir + "/clock");   // the extension is added
    ASSERT_TRUE(window.exportCsv());
    const QByteArray clock = readAll(dir + "/clock.csv");
    EXPECT_EQ(clock, AuditCsv({sampleRecords()[1]}));
    // One CRLF for the header and one for the single record.
    EXPECT_EQ(clock.count("\r\n"), 2);

    // No file name stands for a cancelled save dialog: the export returns false and shows no
    // message.
    host.queueSaveFile(std::nullopt);
    EXPECT_FALSE(window.exportCsv());
    EXPECT_TRUE(host.messages().isEmpty());
}

// The count label has to tell a log that cannot be read from one that was read with lines left
// out.
TEST(AuditWindow, AnUnreadableOrTornLogIsSaid)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir("audit");
    CAuditWindow window;
    window.setLogPath(dir);   // a folder
    window.show();
    EXPECT_EQ(rows(window.table()), 0);
    EXPECT_TRUE(gui::child<QLabel>(&window, "countLabel")->text().startsWith("Unable to read"));

    const QString path = writeLog(dir + "/audit.log", sampleRecords().mid(0, 2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // A record cut off in the middle of a string, with no closing brace or line end.
    f.write("{\"time\":\"2027-01-0");
    // Closing flushes QFile's buffer, so the torn line is on disk before the window reads the log.
    f.close();
    window.setLogPath(path);
    EXPECT_EQ(rows(window.table()), 2);
    EXPECT_TRUE(gui::child<QLabel>(&window, "countLabel")->text().endsWith("(1 unreadable line(s) skipped)"));
}

TEST(AuditWindow, HelpShowsTheAuditTopic)
{
    ScriptedHost host;
    CAuditWindow window;
    window.setLogPath(testenv::freshDir("audit") + "/audit.log");
    window.show();
    QTest::mouseClick(gui::child<QToolButton>(&window, "helpButton"), Qt::LeftButton);
    EXPECT_EQ(host.helpTopics(), QStringList{"audit"});
}

// Opens the window from the menu, closes it, adds a record and opens it again, to show that the
// window is reused but its contents are not.
TEST(AuditWindow, ViewMenuOpensOneWindowOnTheStartFoldersLog)
{
    Shell shell;
    writeLog(shell.start + "/audit.log", sampleRecords().mid(0, 2));
    QAction* item = gui::child<QAction>(shell.frame.get(), "actionAuditTrail");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), "&Audit Trail");
    item->trigger();
    CAuditWindow* window = shell.frame->auditWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Audit Trail");
    EXPECT_EQ(window->logPath(), shell.start + "/audit.log");
    EXPECT_EQ(rows(window->table()), 2);
    window->close();
    // Written while the window is closed, so the third row can come only from reading the file
    // again: two records before, one more now.
    writeLog(shell.start + "/audit.log", sampleRecords().mid(2, 1));
    item->trigger();
    // The same pointer shows that closing hides the window and does not replace it.
    EXPECT_EQ(shell.frame->auditWindow(), window);
    EXPECT_EQ(rows(window->table()), 3) << "read again when shown";
}

TEST(AuditScreenshots, TheAuditTrailWindow)
{
    // Tested before anything is built, so an ordinary offscreen run leaves no folder or window
    // behind.
    if (!shots::wanted())
        GTEST_SKIP() << "set PELION_SHOT_DIR and run under xvfb-run with QT_QPA_PLATFORM=xcb";
    ScriptedHost host;
    QList<AuditRecord> records;
    AuditRecord receive = record("Transmit parameters", "ok", 1);
    receive.changes = {{"Section 1.PipeArea", "2.500000", "3.000000"}, {"System.FlowScale", "1.000000", "1.250000"}};
    records.append(receive);
    AuditRecord clock = record("Set clock", "ok", 4);
    clock.changes = {{"Clock", "?", "01/04/2027 18:04:05"}};
    records.append(clock);
    AuditRecord volume = record("Set section volume", "ok", 6);
    volume.changes = {{"Section 2.SectionVolume", "1520.5", "0.0"}};
    records.append(volume);
    AuditRecord group = record("Send Section 2 parameters", "Unable to send Section Parameters to the flowmeter", 9);
    group.changes = {{"Section 2.MinGoodPaths", "2", "3"}};
    records.append(group);
    AuditRecord dsp = record("Stop DSP", "ok", 12);
    records.append(dsp);
    AuditRecord setup = record("Datalog setup", "ok", 15);
    // A second family on a serial line, so the picture shows more than one kind of link, meter id
    // and firmware text.
    setup.family = "3640";
    setup.link = "RS-232 /dev/ttyUSB0 19200 8N1";
    setup.meterId = 0;
    setup.firmware = "82712000";
    setup.changes = {{"Datalog.MainMinute", "1", "15"}};
    records.append(setup);
    const QString path = writeLog(testenv::freshDir("audit") + "/audit.log", records);
    CAuditWindow window;
    window.setLogPath(path);
    // A fixed size and place keep the picture's layout from depending on the window's defaults.
    window.resize(1000, 420);
    window.move(10, 10);
    window.show();
    shots::capture(&window, qEnvironmentVariable("PELION_SHOT_NAME", "audit_trail.png"));
}

}  // namespace
