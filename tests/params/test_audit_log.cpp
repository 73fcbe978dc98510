// The audit log's line format, its appends and its reader: hostile values
// stay inside their field, a torn last line costs only itself, concurrent
// writers never mix their lines; the filter, the time form, CSV and JSON.
#include "params/audit_log.h"

#include "common/test_env.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// gtest finds this by argument-dependent lookup in the namespace of QString, the global one.
// Inside the unnamed namespace below it would not be picked up for failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A complete record with fixed contents. The tests below rely on its values: the filter looks for
// PipeArea, the CSV test for both changes and the JSON test for the meter id and the milliseconds.
AuditRecord sample(const QString& operation = "Transmit parameters")
{
    AuditRecord r;
    r.time = QDateTime(QDate(2027, 1, 4), QTime(19, 20, 1, 250), Qt::UTC);
    r.user = "ops";
    r.host = "plant-pc";
    r.family = "2930";
    r.link = "TCP 10.0.0.7:502";
    r.meterId = 7;
    r.firmware = "3.12";
    r.operation = operation;
    r.changes = {{"Section 1.PipeArea", "2.500000", "3.000000"}, {"System.FlowScale", "1.000000", "2.000000"}};
    r.result = "ok";
    return r;
}

// Gives just the path. The file does not exist yet, so the first append has to create it.
QString freshLog() { return testenv::freshDir("audit") + "/audit.log"; }

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot be
    // used in a function that returns one.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void appendBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Each value goes through all the free text fields, the labels and values of a change included, so
// a field that skips the escaping shows up in the comparison at the end.
TEST(AuditLog, HostileValuesStayInTheirFieldsAndReadBackExactly)
{
    const QString hostile[] = {
        "line one\nline two", "say \"hi\"", "a,b,c", "=cmd|' /C calc'!A0", "+1", "-2", "@SUM(A1)",
        "back\\slash", "tab\there", "\x1b[2Jcleared", "}{\"result\":\"ok\"}", QString::fromUtf8("Grüße €"), "",
    };
    const QString path = freshLog();
    QList<AuditRecord> written;
    for (const QString& h : hostile) {
        AuditRecord r = sample(h);
        r.user = h;
        r.link = h;
        r.firmware = h;
        r.result = h;
        r.changes = {{h, h, h}};
        ASSERT_TRUE(AppendAuditRecord(path, r));
        written.append(r);
    }
    const QByteArray bytes = readBytes(path);
    // The line feed inside the first hostile value must be stored escaped. Written raw it would
    // add to this count and split its record.
    EXPECT_EQ(bytes.count('\n'), qsizetype(std::size(hostile))) << "one line per record";
    const AuditLogContents log = ReadAuditLog(path);
    ASSERT_TRUE(log.readable);
    EXPECT_EQ(log.skippedLines, 0);
    EXPECT_EQ(log.records, written);
}

// An append must notice that the file does not end in a line feed and begin a new line first.
// Otherwise the fourth record would be joined to the torn half of the third and both would be
// lost.
TEST(AuditLog, ATornLastLineIsSkippedAndTheNextRecordStartsOnItsOwnLine)
{
    const QString path = freshLog();
    ASSERT_TRUE(AppendAuditRecord(path, sample("first")));
    ASSERT_TRUE(AppendAuditRecord(path, sample("second")));
    // A crash in the middle of the third append.
    const QByteArray third = AuditLine(sample("third"));
    // The first half of the line also lacks the closing line feed, just as an interrupted write
    // would leave it.
    appendBytes(path, third.left(third.size() / 2));

    AuditLogContents log = ReadAuditLog(path);
    ASSERT_TRUE(log.readable);
    ASSERT_EQ(log.records.size(), 2);
    EXPECT_EQ(log.records[0].operation, "first");
    EXPECT_EQ(log.records[1].operation, "second");
    EXPECT_EQ(log.skippedLines, 1);

    ASSERT_TRUE(AppendAuditRecord(path, sample("fourth")));
    log = ReadAuditLog(path);
    ASSERT_EQ(log.records.size(), 3);
    EXPECT_EQ(log.records[2].operation, "fourth");
    // Still 1: the torn piece stays in the file as a skipped line, and the new record behind it is
    // whole.
    EXPECT_EQ(log.skippedLines, 1);
}

// Bad lines are counted and passed over one by one, so good records before and after them are
// still read. An optional field of the wrong type, such as changes, spoils its line as much as a
// missing time does.
TEST(AuditLog, LinesThatAreNoRecordAreSkipped)
{
    const QByteArray good = AuditLine(sample());
    const QByteArray foreign[] = {
        "not json at all\n",
        "[1,2,3]\n",
        "{\"operation\":\"x\",\"result\":\"ok\"}\n",                                    // no time
        "{\"time\":\"yesterday\",\"operation\":\"x\",\"result\":\"ok\"}\n",             // no time
        "{\"time\":\"2027-01-04T19:20:01Z\",\"operation\":5,\"result\":\"ok\"}\n",      // wrong type
        "{\"time\":\"2027-01-04T19:20:01Z\",\"operation\":\"x\",\"result\":\"ok\",\"changes\":{}}\n",
        "{\"time\":\"2027-01-04T19:20:01Z\",\"operation\":\"x\",\"result\":\"ok\",\"changes\":[{\"label\":1}]}\n",
        "\n",
        "\r\n",
    };
    const QString path = freshLog();
    appendBytes(path, good);
    for (const QByteArray& f : foreign)
        appendBytes(path, f);
    // replace works in place, so it is applied to a copy of the constant line.
    appendBytes(path, QByteArray(good).replace("\n", "\r\n"));   // a line end of another system
    const AuditLogContents log = ReadAuditLog(path);
    ASSERT_TRUE(log.readable);
    EXPECT_EQ(log.records.size(), 2);
    // Seven of the nine foreign lines count. The two blank ones, with and without a carriage
    // return, are ignored without being counted.
    EXPECT_EQ(log.skippedLines, 7);
}

// No file yet means no history and is not an error, while something at the path that is not a
// regular file must be reported with its name.
TEST(AuditLog, AMissingLogIsEmptyAndAFolderIsUnreadable)
{
    const QString dir = testenv::freshDir("audit");
    AuditLogContents missing = ReadAuditLog(dir + "/none.log");
    EXPECT_TRUE(missing.readable);
    EXPECT_TRUE(missing.records.isEmpty());
    AuditLogContents folder = ReadAuditLog(dir);
    EXPECT_FALSE(folder.readable);
    EXPECT_TRUE(folder.error.contains(dir));
    // A pipe under the name is refused, not read until it ends (never).
    const QString fifo = dir + "/audit.log";
    // Opening a pipe for reading waits for a writer, and there is none here. A reader that opened
    // it the ordinary way would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    AuditLogContents pipe = ReadAuditLog(fifo);
    EXPECT_FALSE(pipe.readable);
    EXPECT_TRUE(pipe.error.contains(fifo));
    QString error;
    // The append reports failure by its result and a message, so a caller can tell that the record
    // was not stored.
    EXPECT_FALSE(AppendAuditRecord(dir, sample(), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Separate processes are used, so a lock that works just within one process would not be enough.
// Together they append 4 * 150 = 600 records to one file.
TEST(AuditLog, ConcurrentWritersNeverMixTheirLines)
{
    const QString path = freshLog();
    constexpr int kWriters = 4;
    constexpr int kEach = 150;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kEach; ++i) {
                AuditRecord r = sample(QStringLiteral("writer %1 record %2").arg(w).arg(i));
                // Long enough that a split write would show.
                r.result = QString(2000, QChar('a' + w));
                // The append stands before && ok, so it runs even after an earlier failure; with
                // the operands swapped, one failure would stop the remaining writes.
                ok = AppendAuditRecord(path, r) && ok;
            }
            // _exit ends the child without running exit handlers or flushing output buffers copied
            // from the parent. The exit status is its one report, since gtest results recorded in
            // a child do not reach the parent.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    // The log is read after each child has ended, so no append is still under way when the records
    // are counted.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const AuditLogContents log = ReadAuditLog(path);
    EXPECT_EQ(log.skippedLines, 0);
    ASSERT_EQ(log.records.size(), kWriters * kEach);
    // One counter per writer. Lines of different writers may alternate freely, but each writer's
    // own numbers must run 0, 1, 2 and so on.
    std::array<int, kWriters> next{};
    for (const AuditRecord& r : log.records) {
        const QStringList words = r.operation.split(' ');
        ASSERT_EQ(words.size(), 4);
        const int w = words[1].toInt();
        EXPECT_EQ(words[3].toInt(), next[size_t(w)]++) << "each writer's records in its order";
        // A result made of one letter would show a foreign letter or a wrong length if two writes
        // had run into each other.
        EXPECT_EQ(r.result, QString(2000, QChar('a' + w)));
    }
}

// A text without a zone means local time, and a date alone means its midnight. Dates that do not
// exist, fields without leading zeros and an hour without minutes are refused, not guessed at.
TEST(AuditLog, TheTimeFormsOfSince)
{
    struct Case {
        const char* text;
        std::optional<QDateTime> expected;
    };
    const Case cases[] = {
        {"2027-01-04", QDateTime(QDate(2027, 1, 4), QTime(0, 0))},
        {"2027-01-04T19:20", QDateTime(QDate(2027, 1, 4), QTime(19, 20))},
        {"2027-01-04T19:20:33", QDateTime(QDate(2027, 1, 4), QTime(19, 20, 33))},
        {"2027-01-04 19:20:33", QDateTime(QDate(2027, 1, 4), QTime(19, 20, 33))},
        {"2027-02-30", std::nullopt},
        {"2027-01-04T25:00", std::nullopt},
        {"2027-1-4", std::nullopt},
        {"2027-01-04T19", std::nullopt},
        {"01/04/2027", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseAuditTime(c.text), c.expected);
    }
}

// Records 0 and 2 are transmissions, 1 and 3 clock settings, one hour apart, and 3 alone has a
// failed result. Each query below therefore picks out a known subset.
TEST(AuditLog, TheFilterKeepsRecordsSinceATimeWithEveryWord)
{
    QList<AuditRecord> all;
    for (int i = 0; i < 4; ++i) {
        AuditRecord r = sample(i % 2 ? "Set clock" : "Transmit parameters");
        r.time = r.time.addSecs(3600 * i);
        r.result = i == 3 ? "Unable to Send System Parameters" : "ok";
        all.append(r);
    }
    AuditFilter since;
    // Equal to the time of record 2, so the limit itself must be included.
    since.since = all[2].time;
    EXPECT_EQ(FilterAuditRecords(all, since), all.mid(2)) << "at or after";
    AuditFilter words;
    // Case and extra spaces do not matter, and the words may match in different fields: transmit
    // in the operation, pipearea in the label of a change. All four records have that label, so
    // transmit decides.
    words.text = "  transmit   PIPEAREA ";
    EXPECT_EQ(FilterAuditRecords(all, words), (QList<AuditRecord>{all[0], all[2]}));
    // Clock alone would match records 1 and 3. Unable is found in the result of 3, so requiring
    // both leaves that one.
    words.text = "clock unable";
    EXPECT_EQ(FilterAuditRecords(all, words), QList<AuditRecord>{all[3]});
    words.text = "nowhere";
    EXPECT_TRUE(FilterAuditRecords(all, words).isEmpty());
    EXPECT_EQ(FilterAuditRecords(all, AuditFilter{}), all);
}

// Two rules apply in order. A cell that begins with =, +, -, @ or a tab first gets an apostrophe,
// so a spreadsheet takes it as text. Then a cell with a comma, quote or line feed is quoted and
// its quotes doubled: =a,"b" becomes '=a,"b" and then "'=a,""b""".
TEST(AuditLog, CsvCellsCannotStartAFormulaOrBreakARow)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"+1", "'+1"},
        {"-2", "'-2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"=a,\"b\"", "\"'=a,\"\"b\"\"\""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(AuditCsvCell(c.in), c.out);
    }

    AuditRecord r = sample("=HYPERLINK(\"http://x\")");
    r.user = "a,b";
    const QByteArray csv = AuditCsv({sample(), r});
    // Splitting at the line feed works because no cell in these two records contains one. Each row
    // keeps the carriage return of its CR LF, which the comparisons include.
    const QList<QByteArray> rows = csv.split('\n');
    ASSERT_EQ(rows.size(), 4);   // header, two records, the empty rest after the last CR LF
    EXPECT_EQ(rows[0], "Time,User,Host,Family,Link,Meter ID,Firmware,Operation,Changes,Result\r");
    EXPECT_TRUE(rows[1].endsWith(",ok\r"));
    EXPECT_TRUE(rows[2].contains(",\"a,b\","));
    EXPECT_TRUE(rows[2].contains(",\"'=HYPERLINK(\"\"http://x\"\")\","));
    EXPECT_TRUE(rows[1].contains("Section 1.PipeArea 2.500000 -> 3.000000; System.FlowScale 1.000000 -> 2.000000"));
}

// For showing log text on a terminal, where a raw escape sequence would be acted upon. Line feed,
// carriage return and tab get their short forms, the escape character a hex form, and letters
// beyond ASCII stay as they are.
TEST(AuditLog, PrintableTextShowsControlCharactersAsEscapes)
{
    EXPECT_EQ(AuditPrintable("a\nb\rc\td"), "a\\nb\\rc\\td");
    EXPECT_EQ(AuditPrintable("\x1b[2J"), "\\x1b[2J");
    EXPECT_EQ(AuditPrintable(QString::fromUtf8("Grüße")), QString::fromUtf8("Grüße"));
}

// The text is parsed again with Qt's own JSON reader, so the test holds the structure and field
// names and not the spacing.
TEST(AuditLog, TheJsonArrayHoldsEveryRecordWithItsFields)
{
    const QByteArray text = AuditJsonArray({sample("one"), sample("two")});
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    ASSERT_TRUE(doc.isArray());
    const QJsonArray all = doc.array();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].toObject()["operation"].toString(), "two");
    EXPECT_EQ(all[0].toObject()["meterId"].toInt(), 7);
    // Milliseconds and the UTC mark must survive, or records written within one second could not
    // be told apart by time.
    EXPECT_EQ(all[0].toObject()["time"].toString(), "2027-01-04T19:20:01.250Z");
    EXPECT_EQ(all[0].toObject()["changes"].toArray()[0].toObject()["new"].toString(), "3.000000");
    // With no records the output is still a valid, empty array, so a program reading it needs no
    // special case.
    EXPECT_EQ(AuditJsonArray({}).trimmed(), "[\n]");
}

}  // namespace
