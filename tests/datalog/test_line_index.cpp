// The line index on its own: when a file it has seen is indexed afresh, long
// lines, line ends, and the answers for lines and files that are not there.
#include "common/test_env.h"
#include "datalog/line_index.h"

#include <QFile>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdio>

namespace {

using Result = CLineIndex::Result;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

timespec mtimeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mtim;
}

void setMtime(const QString& path, timespec t)
{
    const timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

timespec plusNs(timespec t, long ns)
{
    t.tv_nsec += ns;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    return t;
}

// `count` lines "<prefix><n>" padded so that line n is n % 7 + 1 bytes longer
// than the shortest: the line starts of two contents differ everywhere.
QByteArray numberedLines(int count, const char* prefix, int shift)
{
    QByteArray out;
    for (int n = 1; n <= count; ++n)
        out += prefix + QByteArray::number(n) + QByteArray((n + shift) % 7 + 1, ' ') + "\r\n";
    return out;
}

QByteArray lineOf(CLineIndex& index, const QString& path, int64_t n)
{
    QByteArray line;
    EXPECT_EQ(index.readLine(path, n, line), Result::Ok) << n;
    return line;
}

}  // namespace

// A file whose content changed under the index, with the same size and its
// line end still where the index saw the last one, is indexed afresh however
// the change shows: a new inode, a later modification time, or one later
// only in its nanoseconds.
TEST(LineIndex, ASameSizeChangeIsIndexedAfresh)
{
    struct Case {
        const char* how;
        bool rename;   // written beside and renamed over, else rewritten in place
        long laterNs;  // the new modification time, after the old one
    };
    const Case cases[] = {
        {"renamed over, same modification time", true, 0},
        {"rewritten in place, a second later", false, 1000000000L},
        {"rewritten in place, a nanosecond later", false, 1},
    };
    // The same size and a line end at the same last place, but more lines,
    // starting elsewhere throughout: a padding line, then as many short lines
    // as fit.
    const QByteArray before = numberedLines(40, "a", 0);
    int count = 0;
    while (numberedLines(count + 1, "", 3).size() + 2 <= before.size())
        ++count;
    const QByteArray body = numberedLines(count, "", 3);
    const QByteArray padding(before.size() - body.size() - 2, 'x');
    const QByteArray after = padding + "\r\n" + body;
    ASSERT_EQ(after.size(), before.size());
    ASSERT_GT(count + 1, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const QString dir = testenv::freshDir(QStringLiteral("index"));
        const QString path = dir + QStringLiteral("/01012024 Q1.csv");
        writeFile(path, before);
        CLineIndex index;
        int64_t lines = 0;
        ASSERT_EQ(index.countLines(path, lines), Result::Ok);
        ASSERT_EQ(lines, 40);
        ASSERT_EQ(lineOf(index, path, 35), QByteArray("a35") + QByteArray(35 % 7 + 1, ' '));

        const timespec old = mtimeOf(path);
        if (c.rename) {
            const QString beside = dir + QStringLiteral("/new.tmp");
            writeFile(beside, after);
            setMtime(beside, old);
            ASSERT_EQ(std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()), 0);
        } else {
            writeFile(path, after);
            setMtime(path, plusNs(old, c.laterNs));
        }
        ASSERT_EQ(index.countLines(path, lines), Result::Ok);
        EXPECT_EQ(lines, count + 1);
        EXPECT_EQ(lineOf(index, path, 1), padding);
        for (int n : {1, 31, 32, 33, count})
            EXPECT_EQ(lineOf(index, path, n + 1), QByteArray::number(n) + QByteArray((n + 3) % 7 + 1, ' ')) << n;
    }
}

// Long lines come back whole; a line past the kept limit does not spill
// into the lines after it, within a stride block or across one.
TEST(LineIndex, LongLinesAndTheLinesAfterThem)
{
    const QString path = testenv::freshDir(QStringLiteral("index")) + QStringLiteral("/long.csv");
    const QByteArray twoKb(2048, 'k');
    const QByteArray huge(3 << 20, 'h');  // three times any line the index keeps
    QByteArray content = "first\r\n" + twoKb + "\r\nafter two\r\n" + huge + "\r\nafter huge\n";
    for (int n = 6; n <= 31; ++n)
        content += "line " + QByteArray::number(n) + "\r\n";
    content += huge + "\r\n";  // line 32, the last of the first stride block
    content += "line 33\r\nline 34";
    writeFile(path, content);

    CLineIndex index;
    int64_t lines = 0;
    ASSERT_EQ(index.countLines(path, lines), Result::Ok);
    EXPECT_EQ(lines, 34);
    EXPECT_EQ(lineOf(index, path, 2), twoKb);
    EXPECT_EQ(lineOf(index, path, 3), QByteArray("after two"));
    const QByteArray cut = lineOf(index, path, 4);
    EXPECT_FALSE(cut.isEmpty());
    EXPECT_TRUE(huge.startsWith(cut));
    EXPECT_EQ(lineOf(index, path, 5), QByteArray("after huge"));
    EXPECT_EQ(lineOf(index, path, 31), QByteArray("line 31"));
    EXPECT_EQ(lineOf(index, path, 33), QByteArray("line 33"));
    EXPECT_EQ(lineOf(index, path, 34), QByteArray("line 34"));
    EXPECT_EQ(lineOf(index, path, 1), QByteArray("first"));  // back again after the long ones
}

// The answers at the edges: no line 0, none past the end, a count of 0 for a
// file that is not there, and no CR left of a CR LF line end.
TEST(LineIndex, EdgesAndLineEnds)
{
    const QString dir = testenv::freshDir(QStringLiteral("index"));
    const QString path = dir + QStringLiteral("/ends.csv");
    writeFile(path, "one\r\ntwo\nthree\r\n\r\nfive\r");
    CLineIndex index;

    struct Case { int64_t n; Result result; const char* line; };
    const Case cases[] = {
        {0, Result::NoLine, ""}, {-1, Result::NoLine, ""}, {6, Result::NoLine, ""},
        {1, Result::Ok, "one"}, {2, Result::Ok, "two"}, {3, Result::Ok, "three"},
        {4, Result::Ok, ""}, {5, Result::Ok, "five"},
    };
    for (const Case& c : cases) {
        QByteArray line = "junk";
        EXPECT_EQ(index.readLine(path, c.n, line), c.result) << c.n;
        EXPECT_EQ(line, QByteArray(c.line)) << c.n;
    }
    int64_t lines = -1;
    EXPECT_EQ(index.countLines(path, lines), Result::Ok);
    EXPECT_EQ(lines, 5);

    const QString missing = dir + QStringLiteral("/missing.csv");
    lines = 99;
    EXPECT_EQ(index.countLines(missing, lines), Result::Missing);
    EXPECT_EQ(lines, 0);
    QByteArray line = "junk";
    EXPECT_EQ(index.readLine(missing, 1, line), Result::Missing);
    EXPECT_TRUE(line.isEmpty());
    // Removed after it was indexed: missing too, not the lines it had.
    ASSERT_TRUE(QFile::remove(path));
    lines = 99;
    EXPECT_EQ(index.countLines(path, lines), Result::Missing);
    EXPECT_EQ(lines, 0);

    // An empty file has no lines at all.
    writeFile(path, "");
    EXPECT_EQ(index.countLines(path, lines), Result::Ok);
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(index.readLine(path, 1, line), Result::NoLine);
}
