// Path and name helpers, folder walks, data folders, number trimming,
// settings reading and record appending.
#include "base/file_utils.h"
#include "base/inistore.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "common/read_all.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <cmath>

namespace {
// Makes the missing parent folders first, so a test can name a deep path in one call. A failed
// ASSERT_TRUE leaves only this helper; the calling test runs on with the failure recorded.
void touch(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

}

TEST(FileUtilPathNames, TitleNameAndExtension)
{
    struct Case { const char* path; const char* title; const char* name; };
    // The title ends at the last dot and is empty when there is none. In "/home/op.d/noext" the
    // last dot belongs to the folder, so the title is "op". The name is empty for a path without a
    // slash or with nothing after the last one.
    const Case cases[] = {
        {"/home/op/report.cfg", "report", "report.cfg"},
        {"report.cfg", "report", ""},
        {"/home/op/archive.tar.gz", "archive.tar", "archive.tar.gz"},
        {"/home/op/noext", "", "noext"},
        {"/home/op.d/noext", "op", "noext"},   // the text before the last "." decides
        {"", "", ""},
        {"/data/Data-1/", "", ""},
        {"/data/.hidden", "", ".hidden"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileTitleOf(QString::fromLatin1(c.path)), QLatin1String(c.title)) << c.path;
        EXPECT_EQ(FileNameOf(QString::fromLatin1(c.path)), QLatin1String(c.name)) << c.path;
    }
    struct Ext { const char* path; const char* ext; bool has; };
    // The extension is what follows the last dot, compared with regard to case: "x.tar.gz" has
    // "gz" but not "tar.gz". "a." has the empty extension, while "a" has none at all.
    for (const Ext& e : {Ext{"a.cfg", "cfg", true}, {"a.CFG", "cfg", false}, {"a.cfg", "acd", false},
                         {"a", "", false}, {"a.", "", true}, {"x.tar.gz", "gz", true}, {"x.tar.gz", "tar.gz", false}})
        EXPECT_EQ(HasExtension(QString::fromLatin1(e.path), QString::fromLatin1(e.ext)), e.has) << e.path << " " << e.ext;
    // A leading slash on the second part does not restart the path at the root, nor is the slash
    // doubled.
    EXPECT_EQ(JoinPath(QStringLiteral("/start"), QStringLiteral("/Data")), QStringLiteral("/start/Data"));
}

TEST(FileUtilFiles, ExistsForFilesFoldersLinksAndPatterns)
{
    const QString dir = testenv::freshDir();
    touch(dir + QStringLiteral("/log.bin"));
    QDir().mkpath(dir + QStringLiteral("/sub"));
    // The target "/gone" is not created, so this link counts as existing by its own entry and not
    // by what it points to.
    QFile::link(dir + QStringLiteral("/gone"), dir + QStringLiteral("/dangling"));
    struct Case { const char* rel; bool exists; };
    for (const Case& c : {Case{"/log.bin", true}, {"/sub", true}, {"/dangling", true}, {"/absent", false},
                          {"/*.bin", true}, {"/*.csv", false}, {"/l?g.bin", true}, {"/*.*", true},
                          {"/*.BIN", true}, {"/LOG.bin", false}})
        EXPECT_EQ(FileExists(dir + QLatin1String(c.rel)), c.exists) << c.rel;
    EXPECT_FALSE(FileExists(QString()));
    EXPECT_FALSE(FileExists(testenv::freshDir() + QStringLiteral("/*.*"))); // an empty folder matches nothing
}

TEST(FileUtilFiles, ConfirmOverwriteAsksOnlyWhenSomethingIsThere)
{
    const QString dir = testenv::freshDir();
    const QString path = dir + QStringLiteral("/Default.cfg");
    {
        ScriptedHost h;   // no answers queued: a question would fail the test
        EXPECT_TRUE(ConfirmOverwrite(path));
        EXPECT_TRUE(h.questions().isEmpty());
    }
    touch(path);
    // Each pass has its own host with one queued answer. ConfirmOverwrite must hand that answer
    // back and ask exactly one question, which names the path.
    for (bool yes : {true, false}) {
        ScriptedHost h;
        h.answer(yes);
        EXPECT_EQ(ConfirmOverwrite(path), yes);
        EXPECT_EQ(h.questions(), QStringList{QStringLiteral("File Exists\n%1\n\nDo you wish to overwrite?").arg(path)});
    }
}

TEST(FileUtilFolders, NextDataFolderTakesTheFirstFreeNumber)
{
    const QString start = testenv::freshDir(QStringLiteral("start"));
    // No Data folder has been made yet, so the first number is 1 and the caller gets a path whose
    // parent may be missing too.
    EXPECT_EQ(NextDataFolder(start), start + QStringLiteral("/Data/Data-1"));
    QDir().mkpath(start + QStringLiteral("/Data/Data-1"));
    QDir().mkpath(start + QStringLiteral("/Data/Data-2"));
    EXPECT_EQ(NextDataFolder(start), start + QStringLiteral("/Data/Data-3"));
    // With 1, 2 and 4 present, one more than the highest would be 5; the expected answer is 3.
    QDir().mkpath(start + QStringLiteral("/Data/Data-4"));
    EXPECT_EQ(NextDataFolder(start), start + QStringLiteral("/Data/Data-3")); // gaps are filled
    touch(start + QStringLiteral("/Data/Data-3"));                              // a file there blocks the name
    // Number 3 is now a file and 4 a folder, so the search has to pass both kinds of entry to
    // reach 5.
    EXPECT_EQ(NextDataFolder(start), start + QStringLiteral("/Data/Data-5"));
    EXPECT_FALSE(QFileInfo::exists(start + QStringLiteral("/Data/Data-5")));   // nothing is created

    // The form without an argument takes its base from setStartFolder. The process's current
    // folder must stay as it was, because relative paths elsewhere depend on it.
    const QString before = QDir::currentPath();
    setStartFolder(start);
    EXPECT_EQ(NextDataFolder(), start + QStringLiteral("/Data/Data-5"));
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST(FileUtilFolders, RemoveFolderTreeEmptiesTheFolderAndNeverFollowsLinks)
{
    const QString root = testenv::freshDir(QStringLiteral("tree"));
    // The links made below lead to this second folder, so following one of them while deleting
    // would lose keep.csv, which is checked after the removal.
    const QString outside = testenv::freshDir(QStringLiteral("outside"));
    touch(outside + QStringLiteral("/keep.csv"));
    touch(root + QStringLiteral("/a.csv"));
    touch(root + QStringLiteral("/.hidden"));
    touch(root + QStringLiteral("/sub/deeper/b.csv"));
    QDir().mkpath(root + QStringLiteral("/empty"));
    // ASSERT and not EXPECT: if the links could not be made, the rest would pass without showing
    // anything about them.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/sub/link-to-outside")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.csv"), root + QStringLiteral("/file-link")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/gone"), root + QStringLiteral("/sub/dangling")));

    EXPECT_TRUE(RemoveFolderTree(root));
    // Only the contents go; the folder that was passed in stays and can be filled again.
    EXPECT_TRUE(QFileInfo(root).isDir());
    // Hidden brings in dot files and System brings in dangling links, both of which entryList
    // leaves out by default. Without these flags a leftover of either kind would go unnoticed.
    EXPECT_TRUE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.csv")));

    // An empty path and a folder that is not there count as failures, not as work already done.
    EXPECT_FALSE(RemoveFolderTree(QString()));
    EXPECT_FALSE(RemoveFolderTree(root + QStringLiteral("/absent")));
}

TEST(FileUtilFolders, FirstFileInTreeFollowsTheFirstEntryDown)
{
    const QString root = testenv::freshDir(QStringLiteral("first"));
    QString path;
    EXPECT_FALSE(FirstFileInTree(root, path));
    // a-folder sorts before c.csv, and inside it nested sorts before z.csv, so the walk goes down
    // two levels although files lie nearer the root.
    touch(root + QStringLiteral("/a-folder/nested/01022024 Q1.csv"));
    touch(root + QStringLiteral("/a-folder/z.csv"));
    touch(root + QStringLiteral("/c.csv"));
    ASSERT_TRUE(FirstFileInTree(root, path));
    EXPECT_EQ(path, root + QStringLiteral("/a-folder/nested/01022024 Q1.csv"));

    // Listing order ignores case: "a.csv" comes before "B-folder".
    const QString mixed = testenv::freshDir(QStringLiteral("first"));
    // By character code "B" comes before "a", so an order that respected case would go into
    // B-folder and return x.csv.
    touch(mixed + QStringLiteral("/B-folder/x.csv"));
    touch(mixed + QStringLiteral("/a.csv"));
    ASSERT_TRUE(FirstFileInTree(mixed, path));
    EXPECT_EQ(path, mixed + QStringLiteral("/a.csv"));

    const QString second = testenv::freshDir(QStringLiteral("first"));
    // a-empty sorts before b.csv and the walk does not turn back from it, so the result is false
    // even though the tree holds a file.
    QDir().mkpath(second + QStringLiteral("/a-empty"));
    touch(second + QStringLiteral("/b.csv"));
    EXPECT_FALSE(FirstFileInTree(second, path)); // the first entry is an empty folder
}

TEST(FileUtilFolders, MatchingAndListing)
{
    const QString dir = testenv::freshDir(QStringLiteral("list"));
    // Q2 is made before Q1, so a result in order of creation would fail the checks below.
    touch(dir + QStringLiteral("/03122024 Q2.csv"));
    touch(dir + QStringLiteral("/03122024 Q1.csv"));
    touch(dir + QStringLiteral("/log.bin"));
    QDir().mkpath(dir + QStringLiteral("/A.csv"));   // a folder that matches too

    QString name;
    EXPECT_TRUE(FirstFileMatching(dir + QStringLiteral("/*.csv"), name));
    EXPECT_EQ(name, QStringLiteral("03122024 Q1.csv"));
    // A pattern that matches only a folder still returns true, but with an empty name. A caller
    // has to check the name as well as the result.
    EXPECT_TRUE(FirstFileMatching(dir + QStringLiteral("/A*"), name));
    EXPECT_EQ(name, QString());   // only folders matched
    EXPECT_FALSE(FirstFileMatching(dir + QStringLiteral("/*.dat"), name));

    // The listing holds folders as well as files, sorted by name, and has no "." or ".." entries.
    const QStringList expected{QStringLiteral("03122024 Q1.csv"), QStringLiteral("03122024 Q2.csv"),
                               QStringLiteral("A.csv"), QStringLiteral("log.bin")};
    EXPECT_EQ(ListFolder(dir + QStringLiteral("/*.*")), expected);
    FolderListing listing(dir + QStringLiteral("/*.*"));
    QStringList walked;
    // next() fills n and returns false at the end, which stops the loop. The walk must give the
    // same names in the same order as ListFolder.
    for (QString n; listing.next(n);)
        walked << n;
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(listing.folder(), dir);
    // A missing folder gives an empty list, the same as a folder without matches.
    EXPECT_TRUE(ListFolder(dir + QStringLiteral("/missing/*.*")).isEmpty());
}

TEST(FileUtilFolders, BrowseForFolderAsksWithItsTitle)
{
    ScriptedHost h;
    h.queueFolder(QStringLiteral("/srv/data/Data-7"));
    // The empty optional plays a cancelled dialog. Answers are used up in the order they were
    // queued.
    h.queueFolder(std::nullopt);
    QString path = QStringLiteral("/start");
    EXPECT_TRUE(BrowseForFolder(path));
    EXPECT_EQ(path, QStringLiteral("/srv/data/Data-7"));
    EXPECT_FALSE(BrowseForFolder(path));
    // Cancelling leaves the path at its earlier value, so the caller's last choice survives.
    EXPECT_EQ(path, QStringLiteral("/srv/data/Data-7"));
    // ASSERT stops the test here if no event was recorded, because the next line reads the first
    // one.
    ASSERT_EQ(h.events().size(), 2u);
    EXPECT_EQ(h.events()[0].text, QStringLiteral("Choose a folder"));
}

TEST(FileUtilNumbers, TrimNumberText)
{
    struct Case { const char* in; const char* out; };
    // Trailing zeros go, but one digit stays after the point, and a whole number gains ".0". A
    // final line feed is kept while blanks and a carriage return before it are dropped: "1.5000
    // \r\n" becomes "1.5\n". Empty text stays empty.
    const Case cases[] = {
        {"3.141600", "3.1416"}, {"10.000", "10.0"}, {"25", "25.0"}, {"0.000", "0.0"}, {"100", "100.0"},
        {"100.500", "100.5"}, {"-2.000000", "-2.0"}, {"0", "0.0"}, {"", ""}, {"7.", "7.0"},
        {"3.140\n", "3.14\n"}, {"12\r\n", "12.0\n"}, {"1.5000 \r\n", "1.5\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrimmedNumberText(QString::fromLatin1(c.in)), QLatin1String(c.out)) << c.in;
}

TEST(FileUtilNumbers, NumberTextAndFormatText)
{
    struct Case { double value; const char* text; };
    // 1e-7 turns into "0.0" and not into exponent form, and the zeros of 1000000 stand before the
    // point, so they are not trimmed. "nan" and "inf" get no ".0" added.
    for (const Case& c : {Case{3.1416, "3.1416"}, {25.0, "25.0"}, {0.0, "0.0"}, {1e-7, "0.0"}, {-12.5, "-12.5"},
                          {1000000.0, "1000000.0"}, {std::nan(""), "nan"}, {HUGE_VAL, "inf"}})
        EXPECT_EQ(NumberText(c.value), QLatin1String(c.text)) << c.value;
    EXPECT_EQ(FormatText("Retrieving block at register %d", 125), QStringLiteral("Retrieving block at register 125"));
    // A precision on %d pads with zeros, so 3, 7 and 2024 become 03, 07 and 2024, a file name of
    // fixed width.
    EXPECT_EQ(FormatText("%s\\%.2d%.2d%.4d", "dir", 3, 7, 2024), QStringLiteral("dir\\03072024"));
    EXPECT_EQ(FormatText("%.2X ", 0x0a), QStringLiteral("0A "));
}

TEST(FileUtilSettings, ReadSettingStringPassesOneLessThanTheLength)
{
    const QString file = testenv::freshDir() + QStringLiteral("/transducers.set");
    ASSERT_TRUE(SetString(QStringLiteral("Transducers\\Ducer-1"), QStringLiteral("Model"), QStringLiteral("4820-HT"), file));
    // A buffer of 6 given as 5 bytes keeps 4 characters.
    EXPECT_EQ(ReadSettingString(QStringLiteral("Transducers\\Ducer-1"), QStringLiteral("Model"), QStringLiteral("4820"), 6, file),
              QStringLiteral("4820"));
    // A length well above the seven characters stored returns the value whole.
    EXPECT_EQ(ReadSettingString(QStringLiteral("Transducers\\Ducer-1"), QStringLiteral("Model"), QStringLiteral("4820"), 80, file),
              QStringLiteral("4820-HT"));
    // Nothing was written under Ducer-2, so the default comes back.
    EXPECT_EQ(ReadSettingString(QStringLiteral("Transducers\\Ducer-2"), QStringLiteral("Model"), QStringLiteral("4820"), 80, file),
              QStringLiteral("4820"));
}

TEST(FileUtilRecords, AppendRecordKeepsWhatWasThereAndDispatches)
{
    ScriptedHost h;
    const QString path = testenv::freshDir() + QStringLiteral("/iplog.txt");
    bool dispatched = false;
    // A zero timer fires only when events are processed. This test runs no event loop itself, so
    // the flag can turn true only if AppendRecord dispatches events before it returns.
    QTimer::singleShot(0, [&] { dispatched = true; });
    EXPECT_TRUE(AppendRecord(path, QStringLiteral("\n01 03 00 ")));
    EXPECT_TRUE(dispatched);
    EXPECT_TRUE(AppendRecord(path, QStringLiteral("\nFF ")));
    // The file holds the two texts joined and nothing more: AppendRecord adds no line end, so the
    // caller puts its own into the record.
    EXPECT_EQ(readAll(path), QByteArray("\n01 03 00 \nFF "));
    EXPECT_TRUE(h.messages().isEmpty());

    // The parent folders do not exist and AppendRecord does not make them.
    EXPECT_FALSE(AppendRecord(testenv::freshDir() + QStringLiteral("/no/such/folder/x.txt"), QStringLiteral("x")));
    EXPECT_TRUE(h.messages().isEmpty()); // a file that cannot be opened gives false quietly
}

TEST(FileUtilRecords, AppendRecordReportsAFailedWrite)
{
    // On Linux /dev/full opens normally but fails each write for lack of space. That separates a
    // failed write, which shows a message, from a failed open, which does not. Systems without the
    // device skip the test.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    ScriptedHost h;
    EXPECT_FALSE(AppendRecord(QStringLiteral("/dev/full"), QStringLiteral("record\r\n")));
    EXPECT_EQ(h.messages(), QStringList{QStringLiteral("File System Error: Unable to write data record to file\n/dev/full")});
}

TEST(FileUtilStatus, TextsGoThroughTheHost)
{
    ScriptedHost h;
    SetStatusText(QStringLiteral("Retrieving block at register 1"));
    SetStatusReady();
    // Both texts arrive in the order of the calls; the ready state is simply the text "Ready...".
    EXPECT_EQ(h.statusTexts(), (QStringList{QStringLiteral("Retrieving block at register 1"), QStringLiteral("Ready...")}));
}

TEST(FileUtilStartFolder, SettableAndTheSettingsFileLivesThere)
{
    setStartFolder(QStringLiteral("/srv/pelion"));
    EXPECT_EQ(StartFolder(), QStringLiteral("/srv/pelion"));
    // The settings path is derived from the start folder, so changing that folder also changes
    // which settings file is used.
    EXPECT_EQ(AppSettingsPath(), QStringLiteral("/srv/pelion/Pelion32.set"));
}
