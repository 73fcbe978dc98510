// The settings store: round trips of every type, defaults, odd files, and
// writes that replace the file whole.
#include "base/inistore.h"
#include "common/test_env.h"
#include "common/read_all.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <bit>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace {
// Only the path is made here. The file does not exist until a test writes it, and the tests for
// missing files depend on that.
QString freshFile(const char* name = "Pelion32.set")
{
    return testenv::freshDir(QStringLiteral("ini")) + QLatin1Char('/') + QLatin1String(name);
}

// Puts bytes in the file without going through the store, so a test can set up content that the
// Set functions would not produce. The file is opened without the Text flag, so line ends stay as
// given, and it is closed when f goes out of scope, before the caller reads it.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const QString G = QStringLiteral("Application\\Frame");
}

TEST(Inistore, MissingFileReadsDefaultsAndFirstSetCreatesIt)
{
    const QString file = freshFile();
    // The defaults are neither empty nor zero, so a getter that returned a blank value for a
    // missing file would fail.
    EXPECT_EQ(GetString(G, QStringLiteral("Last"), QStringLiteral("none"), file), QStringLiteral("none"));
    EXPECT_EQ(GetInteger(G, QStringLiteral("Menu"), -7, file), -7);
    EXPECT_EQ(GetFloat(G, QStringLiteral("Scale"), 2.5f, file), 2.5f);
    EXPECT_FALSE(QFile::exists(file)); // reading creates nothing

    ASSERT_TRUE(SetInteger(G, QStringLiteral("Menu"), 2, file));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(GetInteger(G, QStringLiteral("Menu"), -7, file), 2);
    EXPECT_EQ(GetInteger(G, QStringLiteral("Other"), -7, file), -7);
    EXPECT_EQ(GetInteger(QStringLiteral("Application"), QStringLiteral("Menu"), -7, file), -7); // the backslash is part of the name
    // The first write makes the group line and the key line, both ending in CR LF, with no byte
    // order mark and no blank line in front.
    EXPECT_EQ(readAll(file), QByteArray("[Application\\Frame]\r\nMenu=2\r\n"));
}

TEST(Inistore, StringsRoundTripExactly)
{
    const QString file = freshFile();
    // Plain text is mixed with values that a bare key=value line would spoil: outer blanks,
    // quotes, line breaks, a leading bracket or semicolon. The empty value must come back empty
    // and not as "default", and the long one would show a limit on line length.
    const QString values[] = {
        QString(), QStringLiteral("plain"), QStringLiteral("  padded  "), QStringLiteral("\tTab"),
        QStringLiteral("a=b=c"), QStringLiteral("\"quoted\""), QStringLiteral("\"half"), QStringLiteral("end\""),
        QStringLiteral("C:\\Data\\Data-1\\"), QStringLiteral("\\\"\\n literal"), QStringLiteral("two\nlines\r\nhere"),
        QStringLiteral("[not a group]"), QStringLiteral("; not a comment"), QStringLiteral("Ünïcødé µs €"),
        QString(100000, QLatin1Char('x')),
    };
    // All the values, k0 to k14, are written before the first is read, so a write that damaged an
    // earlier key would show in the second loop.
    int n = 0;
    for (const QString& v : values)
        ASSERT_TRUE(SetString(G, QStringLiteral("k%1").arg(n++), v, file));
    n = 0;
    for (const QString& v : values)
        EXPECT_EQ(GetString(G, QStringLiteral("k%1").arg(n++), QStringLiteral("default"), file), v) << n;
    // Overwriting keeps the rest.
    ASSERT_TRUE(SetString(G, QStringLiteral("k1"), QStringLiteral("changed"), file));
    EXPECT_EQ(GetString(G, QStringLiteral("k1"), QString(), file), QStringLiteral("changed"));
    EXPECT_EQ(GetString(G, QStringLiteral("k4"), QString(), file), QStringLiteral("a=b=c"));
}

TEST(Inistore, IntegersRoundTrip)
{
    const QString file = freshFile();
    // Each pass overwrites the same key, and 99 is not in the list, so a read that fell back to
    // the default cannot pass. The minimum needs its sign read together with its digits, because
    // 2147483648 alone does not fit an int.
    for (int v : {0, 1, -1, 42, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        ASSERT_TRUE(SetInteger(QStringLiteral("Ints"), QStringLiteral("v"), v, file));
        EXPECT_EQ(GetInteger(QStringLiteral("Ints"), QStringLiteral("v"), 99, file), v);
    }
}

TEST(Inistore, FloatsRoundTripBitForBit)
{
    const QString file = freshFile();
    // These fixed values cover signed zero, the largest and smallest magnitudes, a subnormal and
    // both infinities, which the random part below would hit rarely or not at all.
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 1.0f / 3.0f, 3.1416f, 1e-7f, 123456789.0f,
                                 std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                                 std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::epsilon(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    QRandomGenerator rng(2930);
    while (values.size() < 3000) {
        // Any 32-bit pattern is taken as a float, which spreads the values over all exponents. NaN
        // and infinity patterns are thrown away, so the loop goes on until the list holds 3000.
        const float f = std::bit_cast<float>(rng.generate());
        if (std::isfinite(f))
            values.push_back(f);
    }
    for (float v : values) {
        ASSERT_TRUE(SetFloat(QStringLiteral("Floats"), QStringLiteral("v"), v, file));
        const float back = GetFloat(QStringLiteral("Floats"), QStringLiteral("v"), 12345.0f, file);
        // Comparing with == would take -0.0 for 0.0; comparing the bits tells them apart.
        ASSERT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(v)) << v;
    }
    ASSERT_TRUE(SetFloat(QStringLiteral("Floats"), QStringLiteral("v"), std::numeric_limits<float>::quiet_NaN(), file));
    // NaN is not equal to itself, so it needs its own check. The default of 0.0 makes a failed
    // read visible.
    EXPECT_TRUE(std::isnan(GetFloat(QStringLiteral("Floats"), QStringLiteral("v"), 0.0f, file)));
}

TEST(Inistore, NumbersReadTheirLeadingPart)
{
    const QString file = freshFile();
    // Reading stops at the first character that cannot belong to the number, so "12 mm" gives 12
    // and "2.5e3x" gives 2500. Text without a number gives the default.
    writeRaw(file, "[N]\nmm=12 mm\nneg= -5\nplus=+7\nword=abc\nempty=\nhuge=99999999999\n"
                   "f=2.5e3x\nfneg=-0.125\nfword=none\nfhuge=1e999\nfint=3\n");
    struct IntCase { const char* key; int expected; };
    // 99999999999 does not fit an int and gives the default 99; it is not cut to the largest int.
    for (const IntCase& c : {IntCase{"mm", 12}, {"neg", -5}, {"plus", 7}, {"word", 99}, {"empty", 99},
                             {"huge", 99}, {"absent", 99}})
        EXPECT_EQ(GetInteger(QStringLiteral("N"), QLatin1String(c.key), 99, file), c.expected) << c.key;
    struct FloatCase { const char* key; float expected; };
    // 1e999 is beyond the range of a float and gives the default 9.5, not infinity, although a
    // stored infinity does round trip.
    for (const FloatCase& c : {FloatCase{"f", 2500.0f}, {"fneg", -0.125f}, {"fword", 9.5f}, {"fhuge", 9.5f},
                               {"fint", 3.0f}, {"empty", 9.5f}})
        EXPECT_EQ(GetFloat(QStringLiteral("N"), QLatin1String(c.key), 9.5f, file), c.expected) << c.key;
}

TEST(Inistore, OddFilesReadByTheDocumentedRules)
{
    const QString file = freshFile();
    // The rules at work: names match without regard to case, blanks around a name and a value are
    // dropped, and the first of two copies wins, for keys and for groups. A value starts after the
    // first "=", so Url keeps its second one.
    writeRaw(file, "\xEF\xBB\xBF"
                   "orphan=before any group\r\n"
                   "[Links]\r\n"
                   "no equals sign here\r\n"
                   "; Address=commented\r\n"
                   "  Address = 10.0.0.7  \r\n"
                   "address=second copy\r\n"
                   "Port=502\n"
                   "Url=http://x/?a=b\n"
                   "[links]\n"
                   "Extra=in the second copy of the group\n"
                   "[Other]\r\n"
                   "Address=other group");
    const QString L = QStringLiteral("LINKS");
    EXPECT_EQ(GetString(L, QStringLiteral("address"), QString(), file), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(GetInteger(L, QStringLiteral("Port"), 0, file), 502);
    EXPECT_EQ(GetString(L, QStringLiteral("Url"), QString(), file), QStringLiteral("http://x/?a=b"));
    // Extra stands only in the second copy of the group. The lookup stops at the first copy, so
    // the default comes back; the two copies are not merged.
    EXPECT_EQ(GetString(L, QStringLiteral("Extra"), QStringLiteral("-"), file), QStringLiteral("-"));
    EXPECT_EQ(GetString(L, QStringLiteral("orphan"), QStringLiteral("-"), file), QStringLiteral("-"));
    EXPECT_EQ(GetString(QStringLiteral("Other"), QStringLiteral("Address"), QString(), file), QStringLiteral("other group"));

    // A write changes the first copy and keeps every other line.
    ASSERT_TRUE(SetString(L, QStringLiteral("ADDRESS"), QStringLiteral("10.0.0.8"), file));
    ASSERT_TRUE(SetString(L, QStringLiteral("Phone"), QStringLiteral("5551234"), file));
    // The value was set as ADDRESS and the line says Address. Had the write added a new line after
    // the old one, the first copy would still win and this would read 10.0.0.7.
    EXPECT_EQ(GetString(L, QStringLiteral("Address"), QString(), file), QStringLiteral("10.0.0.8"));
    EXPECT_EQ(GetString(L, QStringLiteral("Phone"), QString(), file), QStringLiteral("5551234"));
    const QByteArray after = readAll(file);
    // The list includes lines that the reader passes over, such as the comment and the line
    // without "=". A write must carry them along and not rebuild the file from the keys it
    // understood.
    for (const char* kept : {"orphan=before any group", "no equals sign here", "; Address=commented",
                             "address=second copy", "Extra=in the second copy", "Address=other group"})
        EXPECT_TRUE(after.contains(kept)) << kept;
    // At the end of the file the new key would belong to [Other], and a lookup in this group would
    // not find it.
    EXPECT_LT(after.indexOf("Phone=5551234"), after.indexOf("[links]")); // added inside the first copy
}

TEST(Inistore, GetStringCutsLikeAZeroTerminatedBuffer)
{
    const QString file = freshFile();
    ASSERT_TRUE(SetString(G, QStringLiteral("Name"), QStringLiteral("abcdef"), file));
    struct Case { int size; const char* expected; };
    // The size counts a closing zero byte, so 6 leaves room for "abcde", and 1, 0 or a negative
    // size leaves none. The buffer starts as "junk" to show that it is replaced even then, and the
    // result counts the bytes without the zero.
    for (const Case& c : {Case{7, "abcdef"}, {100, "abcdef"}, {6, "abcde"}, {2, "a"}, {1, ""}, {0, ""}, {-3, ""}}) {
        QString buffer = QStringLiteral("junk");
        const int n = GetString(G, QStringLiteral("Name"), QString(), buffer, c.size, file);
        EXPECT_EQ(buffer, QLatin1String(c.expected)) << c.size;
        EXPECT_EQ(n, int(strlen(c.expected))) << c.size;
    }
    // The default is cut the same way; a character is never split.
    QString buffer;
    GetString(G, QStringLiteral("Absent"), QStringLiteral("€uro"), buffer, 3, file); // "€" is 3 bytes
    EXPECT_EQ(buffer, QString());
    // A size of 5 leaves four bytes: three for the euro sign and one for "u".
    GetString(G, QStringLiteral("Absent"), QStringLiteral("€uro"), buffer, 5, file);
    EXPECT_EQ(buffer, QStringLiteral("€u"));
}

TEST(Inistore, NamesThatCannotBeStoredAreRefused)
{
    const QString file = freshFile();
    // Written as they are, these keys would read back as something else: "=" ends a key, "["
    // starts a group, ";" starts a comment, a line break splits the line, and blanks alone are
    // trimmed to nothing.
    for (const char* key : {"", "   ", "a=b", "[x]", ";x", "two\nlines"})
        EXPECT_FALSE(SetString(G, QString::fromLatin1(key), QStringLiteral("v"), file)) << key;
    // A "]" would end the group name too early, and a line break would cut it in two.
    for (const char* group : {"a]b", "two\nlines"})
        EXPECT_FALSE(SetString(QString::fromLatin1(group), QStringLiteral("k"), QStringLiteral("v"), file)) << group;
    // The names are refused before anything is written, so not even an empty file appears.
    EXPECT_FALSE(QFile::exists(file));
}

TEST(Inistore, WritesReplaceTheFileWholeAndLeaveNoTemporaries)
{
    const QString file = freshFile();
    ASSERT_TRUE(SetInteger(G, QStringLiteral("A"), 1, file));
    // The inode number is taken before and after the second write. Writing in place would keep the
    // number.
    struct stat before {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &before), 0);
    ASSERT_TRUE(SetInteger(G, QStringLiteral("B"), 2, file));
    struct stat after {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino); // a new file renamed over the old one
    // Hidden is included so that a leftover temporary file whose name starts with a dot would show
    // up too.
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Pelion32.set")});
}

TEST(Inistore, FailedWritesLeaveTheOldFile)
{
    // A folder that does not exist cannot take the file.
    const QString nowhere = testenv::freshDir() + QStringLiteral("/missing/Pelion32.set");
    // The store does not make missing folders; the write fails instead.
    EXPECT_FALSE(SetInteger(G, QStringLiteral("A"), 1, nowhere));
    // A path that cannot be read is never overwritten.
    const QString dirAsFile = testenv::freshDir(QStringLiteral("asfile"));
    // A folder stands where the file should be. Treating it as an empty store and replacing it
    // would lose what is there, so the set has to fail, while a get still returns its default.
    EXPECT_FALSE(SetInteger(G, QStringLiteral("A"), 1, dirAsFile));
    EXPECT_TRUE(QFileInfo(dirAsFile).isDir());
    EXPECT_EQ(GetInteger(G, QStringLiteral("A"), 5, dirAsFile), 5);
}

TEST(Inistore, AnyExistingContentReadsSafelyAndTakesASet)
{
    // Random bytes biased towards the characters the reader cares about.
    QRandomGenerator rng(3640);
    // The 0xff and 0xc3 bytes bring in broken UTF-8: the first is never valid and the second needs
    // a following byte. As a string literal the array ends in a zero, which the "- 1" below keeps
    // out of the draw.
    const char alphabet[] = "[]=;\"\\\r\n \tabcK0\xff\xc3";
    for (int round = 0; round < 300; ++round) {
        QByteArray junk;
        const int size = int(rng.bounded(400));
        for (int i = 0; i < size; ++i)
            junk.append(rng.bounded(4) == 0 ? char(rng.bounded(256)) : alphabet[rng.bounded(int(sizeof alphabet) - 1)]);
        const QString file = freshFile();
        writeRaw(file, junk);
        // The results of these three reads are not checked, as random content has no expected
        // value. They must only return.
        GetString(QStringLiteral("a"), QStringLiteral("K"), QString(), file);
        GetInteger(QStringLiteral("a"), QStringLiteral("b"), 0, file);
        GetFloat(QStringLiteral("]"), QStringLiteral("c"), 0.0f, file);
        // The value needs care itself, with its quotes, "=" and final line feed, and the round
        // number makes it differ from pass to pass.
        const QString value = QStringLiteral("v%1 = \"x\"\n").arg(round);
        ASSERT_TRUE(SetString(QStringLiteral("a"), QStringLiteral("K"), value, file)) << junk.toHex().toStdString();
        // The content may already hold a group "a" or a key "K", perhaps twice or damaged.
        // Whatever was there, the value just set must be the one that is read.
        ASSERT_EQ(GetString(QStringLiteral("a"), QStringLiteral("K"), QString(), file), value) << junk.toHex().toStdString();
    }
}

TEST(Inistore, SeveralWritesGiveExactlyTheseBytes)
{
    // Keys in the order written, an overwrite in place, CR LF once per line,
    // no blank line added by a write, one blank line before each new group.
    const QString file = freshFile();
    ASSERT_TRUE(SetInteger(G, QStringLiteral("A"), 1, file));
    ASSERT_TRUE(SetString(G, QStringLiteral("B"), QStringLiteral("two"), file));
    ASSERT_TRUE(SetString(QStringLiteral("Links"), QStringLiteral("Port"), QStringLiteral("502"), file));
    // A already has a line, so the new value takes its place there, ahead of B, and does not move
    // to the end of the group.
    ASSERT_TRUE(SetInteger(G, QStringLiteral("A"), 3, file));
    // This group is no longer the last one, so C has to go in before the blank line that separates
    // it from [Links].
    ASSERT_TRUE(SetString(G, QStringLiteral("C"), QStringLiteral("c"), file));
    ASSERT_TRUE(SetFloat(QStringLiteral("Links"), QStringLiteral("Scale"), 0.5f, file));
    ASSERT_TRUE(SetString(QStringLiteral("Other"), QStringLiteral("x"), QStringLiteral("y"), file));
    EXPECT_EQ(readAll(file).toStdString(), "[Application\\Frame]\r\nA=3\r\nB=two\r\nC=c\r\n"
                                           "\r\n[Links]\r\nPort=502\r\nScale=0.5\r\n"
                                           "\r\n[Other]\r\nx=y\r\n");

    // A file that already ends in a blank line, or in LF only, still gets one.
    struct Case { const char* before; const char* after; };
    // The rows in turn: a blank line already there is used and not doubled; a file with bare LF is
    // rewritten with CR LF throughout; a missing last line end is supplied; an empty file gets no
    // blank line at the top.
    const Case cases[] = {
        {"[A]\r\nk=v\r\n\r\n", "[A]\r\nk=v\r\n\r\n[New]\r\nn=1\r\n"},
        {"[A]\nk=v\n", "[A]\r\nk=v\r\n\r\n[New]\r\nn=1\r\n"},
        {"[A]\r\nk=v", "[A]\r\nk=v\r\n\r\n[New]\r\nn=1\r\n"},
        {"", "[New]\r\nn=1\r\n"},
    };
    for (const Case& c : cases) {
        const QString f = freshFile();
        writeRaw(f, c.before);
        ASSERT_TRUE(SetInteger(QStringLiteral("New"), QStringLiteral("n"), 1, f));
        EXPECT_EQ(readAll(f).toStdString(), c.after) << c.before;
        // Writing the same again changes nothing.
        ASSERT_TRUE(SetInteger(QStringLiteral("New"), QStringLiteral("n"), 1, f));
        EXPECT_EQ(readAll(f).toStdString(), c.after) << c.before;
    }
}

TEST(Inistore, EmptyGroupNameAndValuesEndingInABackslash)
{
    const QString file = freshFile();
    writeRaw(file, "k=before any group\r\n"
                   "[Paths]\r\n"
                   "plain=C:\\Data\\\r\n"
                   "quoted=\"C:\\Data\\\"\r\n"
                   "escaped=\" lead\\\\\"\r\n"
                   "alone=\"\\\"\r\n");
    // Lines before the first group are no group, not even the empty one.
    EXPECT_EQ(GetString(QString(), QStringLiteral("k"), QStringLiteral("-"), file), QStringLiteral("-"));
    // The first set has to add a "[]" group and leave the leading k line alone. The second has to
    // find that group again and not add another.
    ASSERT_TRUE(SetString(QString(), QStringLiteral("k"), QStringLiteral("in []"), file));
    ASSERT_TRUE(SetString(QString(), QStringLiteral("k2"), QStringLiteral("also"), file));
    EXPECT_EQ(GetString(QString(), QStringLiteral("k"), QStringLiteral("-"), file), QStringLiteral("in []"));
    EXPECT_EQ(GetString(QString(), QStringLiteral("k2"), QStringLiteral("-"), file), QStringLiteral("also"));
    EXPECT_TRUE(readAll(file).endsWith("\r\n\r\n[]\r\nk=in []\r\nk2=also\r\n"));
    // The line before the first group keeps its place and its old value, though it has the same
    // key as the one just set.
    EXPECT_TRUE(readAll(file).startsWith("k=before any group\r\n"));

    // A backslash just before the closing quote is a backslash.
    struct Case { const char* key; const char* value; };
    // Two backslashes inside quotes read as one, so "escaped" gives a blank, "lead" and one
    // backslash. In "alone" the single backslash does not hide the closing quote.
    for (const Case& c : {Case{"plain", "C:\\Data\\"}, {"quoted", "C:\\Data\\"}, {"escaped", " lead\\"}, {"alone", "\\"}})
        EXPECT_EQ(GetString(QStringLiteral("Paths"), QLatin1String(c.key), QString(), file), QLatin1String(c.value)) << c.key;
    // Each value ends in a backslash, and two of them start with a blank or a quote, which the
    // reader would otherwise strip or take for quoting. They show that the writer's form suits the
    // reader's rules.
    for (const QString& v : {QStringLiteral(" C:\\Data\\"), QStringLiteral("\\"), QStringLiteral("\"\\")}) {
        ASSERT_TRUE(SetString(QStringLiteral("Paths"), QStringLiteral("back"), v, file));
        EXPECT_EQ(GetString(QStringLiteral("Paths"), QStringLiteral("back"), QString(), file), v);
    }
}

TEST(Inistore, ACutNeverSplitsACharacterAndCountsTheBytesKept)
{
    const QString file = freshFile();
    struct Case { const char* value; int size; const char* text; int bytes; };
    // With "aé" and a size of 3, two bytes are free, enough for "a" and half of "é". The half is
    // dropped and the count is 1, not 2. U+1D11E after "x" needs five bytes and so a size of 6.
    const Case cases[] = {
        {"a\xC3\xA9", 2, "a", 1},                  // é is two bytes
        {"a\xC3\xA9", 3, "a", 1},
        {"a\xC3\xA9", 4, "a\xC3\xA9", 3},
        {"\xE2\x82\xACuro", 3, "", 0},             // € is three
        {"\xE2\x82\xACuro", 4, "\xE2\x82\xAC", 3},
        {"x\xF0\x9D\x84\x9Ey", 2, "x", 1},         // U+1D11E is four
        {"x\xF0\x9D\x84\x9Ey", 5, "x", 1},
        {"x\xF0\x9D\x84\x9Ey", 6, "x\xF0\x9D\x84\x9E", 5},
    };
    for (const Case& c : cases) {
        const QString value = QString::fromUtf8(c.value);
        ASSERT_TRUE(SetString(G, QStringLiteral("Name"), value, file));
        // The empty default reads the stored value under Name, and the other one asks for a
        // missing key and gets the default. Both ways must cut alike and return the same count.
        for (const QString& def : {QString(), value}) {
            const QString key = def.isEmpty() ? QStringLiteral("Name") : QStringLiteral("Absent");
            QString buffer = QStringLiteral("junk");
            EXPECT_EQ(GetString(G, key, def, buffer, c.size, file), c.bytes) << c.value << " " << c.size;
            EXPECT_EQ(buffer, QString::fromUtf8(c.text)) << c.value << " " << c.size;
        }
    }
}
