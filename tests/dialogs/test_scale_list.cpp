// The flow and volume scale lists of scaling.set: lookups, the "Unknown"
// entries, the entries the custom scale dialog writes, damaged counts.
#include "dialogs/scale_list.h"

#include "base/inistore.h"
#include "common/test_env.h"

#include <QDir>
#include <QFile>
#include <limits>
#include <gtest/gtest.h>

namespace {

// Only the path is built here, no file. A test that skips writeText therefore starts from a
// missing scaling.set.
QString freshFile() { return testenv::freshDir(QStringLiteral("scaling")) + QStringLiteral("/scaling.set"); }

// A file that cannot be opened gives the same empty array as an empty one. The before and after
// comparisons therefore only mean something once text has been written.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, so the
// calling test runs on. Closing happens when f goes out of scope, so the text is complete before a
// list reads it.
void writeText(const QString& path, const char* text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// English: CFS (448.83), GPM (1), MGD (0.646317) with volume scales.
const char* const kLists =
    "[English\\Flows]\r\ncount=3\r\n"
    "[English\\Flow-1]\r\nlbl=CFS\r\nval=448.83\r\nvolcnt=2\r\nvlbl-1=ft^3\r\nvval-1=7.4805\r\nvlbl-2=AF\r\nvval-2=325851\r\n"
    "[English\\Flow-2]\r\nlbl=GPM\r\nval=1\r\n"
    "[English\\Flow-3]\r\nlbl=MGD\r\nval=0.646317\r\n"
    "[Metric\\Flows]\r\ncount=1\r\n"
    "[Metric\\Flow-1]\r\nlbl=l/s\r\nval=15.850372\r\n";

}  // namespace

// The second constructor argument picks the unit system: 0 reads the English sections, 1 the
// Metric ones. Flow scales are numbered from 1 when passed to volumeScales, but the returned lists
// are indexed from 0, so volumeScales(1) belongs to flowScales()[0].
TEST(ScaleList, EntriesOfEachUnitSystem)
{
    const QString file = freshFile();
    writeText(file, kLists);
    const ScaleListFile english(file, 0), metric(file, 1);
    ASSERT_EQ(english.flowScales().size(), 3);
    EXPECT_EQ(english.flowScales()[2].label, QStringLiteral("MGD"));
    EXPECT_EQ(english.flowScales()[0].value, 448.83f);
    ASSERT_EQ(english.volumeScales(1).size(), 2);
    EXPECT_EQ(english.volumeScales(1)[1].label, QStringLiteral("AF"));
    // GPM has no volcnt key at all. That reads as a list without entries, not as a damaged count.
    EXPECT_TRUE(english.volumeScales(2).isEmpty());
    EXPECT_TRUE(english.volumeScales(9).isEmpty());   // no such flow scale
    ASSERT_EQ(metric.flowScales().size(), 1);
    EXPECT_EQ(metric.flowScales()[0].label, QStringLiteral("l/s"));
    EXPECT_EQ(ScaleListFile::unitSystem(0), QStringLiteral("English"));
    // Numbers beyond 0 and 1 still give a usable section name: 7 ends up as Metric.
    EXPECT_EQ(ScaleListFile::unitSystem(7), QStringLiteral("Metric"));
}

TEST(ScaleList, AFactorWithinATenthOfAPercentFindsItsEntryAndWritesNothing)
{
    const QString file = freshFile();
    writeText(file, kLists);
    const QByteArray before = bytesOf(file);
    const ScaleListFile list(file, 0);
    QString error;
    // 448.831 is 0.001 away from the stored 448.83, about 0.0002 %, far inside the limit of 0.1 %.
    const auto hit = list.lookupFlow(448.831f, error);
    ASSERT_TRUE(hit.has_value()) << error.toStdString();
    EXPECT_EQ(hit->index, 0);
    EXPECT_FALSE(hit->written);
    EXPECT_EQ(list.lookupFlow(1.0f, error)->index, 1);          // exact
    EXPECT_EQ(list.lookupFlow(0.6463f, error)->index, 2);       // 0.0027 % off
    // 325900 differs from the 325851 of AF by 49, about 0.015 %. The returned index is the
    // position within the volume list of flow scale 1, not within the flow list.
    EXPECT_EQ(list.lookupVolume(1, 325900.0f, error)->index, 1);
    // Covers all four lookups above, since only the first one has its written flag checked.
    EXPECT_EQ(bytesOf(file), before);
}

TEST(ScaleList, AFactorWithoutAnEntryGetsTheUnknownEntryWhichIsReused)
{
    const QString file = freshFile();
    writeText(file, kLists);
    const ScaleListFile list(file, 0);
    QString error;
    const auto first = list.lookupFlow(3.25f, error);
    ASSERT_TRUE(first.has_value()) << error.toStdString();
    EXPECT_TRUE(first->written);
    // Index 3 is the fourth position, right behind CFS, GPM and MGD; the new entry is appended and
    // the existing ones keep their places.
    EXPECT_EQ(first->index, 3);
    // The list object that did the lookup must show the new entry itself, without being built
    // again.
    ASSERT_EQ(list.flowScales().size(), 4);
    EXPECT_EQ(list.flowScales()[3].label, ScaleListFile::kUnknown);
    EXPECT_EQ(list.flowScales()[3].value, 3.25f);

    // A second factor without an entry takes the same "Unknown" entry.
    const auto second = list.lookupFlow(77.5f, error);
    ASSERT_TRUE(second.has_value());
    // The index stays 3 and the size stays 4, so 77.5 has replaced 3.25. Anyone who kept index 3
    // for the first factor now reads the second one there.
    EXPECT_EQ(second->index, 3);
    ASSERT_EQ(list.flowScales().size(), 4);
    EXPECT_EQ(list.flowScales()[3].value, 77.5f);

    // A factor of 0 is stored as 1; so is one that is not a number.
    EXPECT_EQ(list.lookupVolume(2, 0.0f, error)->index, 0);
    // Flow scale 2 (GPM) had no volume scales, so its "Unknown" entry becomes the first one, at
    // index 0.
    EXPECT_EQ(list.volumeScales(2).at(0).value, 1.0f);
    EXPECT_EQ(list.volumeScales(2).at(0).label, ScaleListFile::kUnknown);
    // The fallback of -1 can never be a proper count, so a volcnt that was not written would show
    // up here.
    EXPECT_EQ(GetInteger(QStringLiteral("English\\Flow-2"), QStringLiteral("volcnt"), -1, file), 1);
    const ScaleListFile metric(file, 1);
    // NaN compares unequal to everything and so cannot match l/s at index 0. The lookup adds
    // "Unknown" behind it, at index 1, with the replacement value 1.
    EXPECT_EQ(metric.lookupFlow(std::numeric_limits<float>::quiet_NaN(), error)->index, 1);
    EXPECT_EQ(metric.flowScales().at(1).value, 1.0f);
}

TEST(ScaleList, AnEmptyFileStartsTheListWithTheUnknownEntry)
{
    const QString file = freshFile();
    const ScaleListFile list(file, 0);
    // A missing list counts as 0, which is a value; an optional without a value stands for a
    // damaged count. Only the first of the two lets a lookup add an entry.
    EXPECT_EQ(list.flowCount(), 0);
    QString error;
    const auto hit = list.lookupFlow(43560.0f, error);
    ASSERT_TRUE(hit.has_value()) << error.toStdString();
    EXPECT_EQ(hit->index, 0);
    EXPECT_EQ(GetInteger(QStringLiteral("English\\Flows"), QStringLiteral("count"), -1, file), 1);
}

TEST(ScaleList, AnEntryWithTheFactorZeroNeverMatches)
{
    const QString file = freshFile();
    writeText(file, "[English\\Flows]\r\ncount=2\r\n[English\\Flow-1]\r\nlbl=Broken\r\nval=0\r\n"
                    "[English\\Flow-2]\r\nlbl=GPM\r\nval=1\r\n");
    const ScaleListFile list(file, 0);
    // The searched 0.0 equals the stored value of "Broken" exactly, so a plain comparison would
    // return 0 here. Entries with a factor of zero have to be left out of the search.
    EXPECT_FALSE(ScaleListFile::match(list.flowScales(), 0.0f).has_value());
    // Leaving out the zero entry must not shift the positions: GPM is still 1, not 0.
    EXPECT_EQ(ScaleListFile::match(list.flowScales(), 1.0f), 1);
}

TEST(ScaleList, ADamagedCountIsNeitherReadNorWritten)
{
    // One count below zero and one far too large; both must be refused in the same way.
    for (const char* count : {"-4", "100000"}) {
        SCOPED_TRACE(count);
        const QString file = freshFile();
        // Flow-1 itself is intact, so the empty flowScales below can only come from the bad count.
        const QByteArray text = QByteArray("[English\\Flows]\r\ncount=") + count +
                                "\r\n[English\\Flow-1]\r\nlbl=CFS\r\nval=448.83\r\nvolcnt=-1\r\n";
        writeText(file, text.constData());
        const QByteArray before = bytesOf(file);
        const ScaleListFile list(file, 0);
        EXPECT_FALSE(list.flowCount().has_value());
        EXPECT_TRUE(list.flowScales().isEmpty());
        QString error;
        // Without a trusted count there is no telling where an "Unknown" entry would go, so the
        // lookup fails with an error text instead of writing.
        EXPECT_FALSE(list.lookupFlow(2.0f, error).has_value());
        EXPECT_TRUE(error.contains(QStringLiteral("damaged"))) << error.toStdString();
        EXPECT_FALSE(list.addFlow(QStringLiteral("X"), QStringLiteral("2"), error));
        // Entry 1 does exist in the file, yet even an edit in place is refused while the count is
        // damaged.
        EXPECT_FALSE(list.editFlow(1, QStringLiteral("X"), QStringLiteral("2"), error));
        EXPECT_EQ(bytesOf(file), before);
    }
    // A damaged volume count of one flow scale.
    const QString file = freshFile();
    // Here the flow count is good and only the volcnt of CFS is -1. The damage stays local: the
    // flow scale is still listed, while reading, looking up and adding its volume scales fail.
    writeText(file, "[English\\Flows]\r\ncount=1\r\n[English\\Flow-1]\r\nlbl=CFS\r\nval=448.83\r\nvolcnt=-1\r\n");
    const QByteArray before = bytesOf(file);
    const ScaleListFile list(file, 0);
    QString error;
    EXPECT_EQ(list.flowScales().size(), 1);
    EXPECT_FALSE(list.volumeCount(1).has_value());
    EXPECT_FALSE(list.lookupVolume(1, 7.0f, error).has_value());
    EXPECT_FALSE(list.addUnknownVolume(1, error));
    EXPECT_EQ(bytesOf(file), before);
}

// The calls build on each other: addVolume and addUnknownVolume need flow scale 1, which addFlow
// creates in a file that did not exist before.
TEST(ScaleList, NewAndEditedEntriesAsTheCustomDialogWritesThem)
{
    const QString file = freshFile();
    const ScaleListFile list(file, 1);
    QString error;
    ASSERT_TRUE(list.addFlow(QStringLiteral("m3/h"), QStringLiteral("3600"), error)) << error.toStdString();
    ASSERT_TRUE(list.addVolume(1, QStringLiteral("m3"), QStringLiteral("1.0"), error));
    // "m3" already has the factor 1, and "Unknown" is added with 1 as well: this call appends
    // without searching for a match, unlike lookupVolume.
    ASSERT_TRUE(list.addUnknownVolume(1, error));
    // The value is written as typed.
    EXPECT_EQ(GetString(QStringLiteral("Metric\\Flow-1"), QStringLiteral("val"), {}, file), QStringLiteral("3600"));
    // Had the text gone through a number and back with QString::number, "1.0" would have become
    // "1".
    EXPECT_EQ(GetString(QStringLiteral("Metric\\Flow-1"), QStringLiteral("vval-1"), {}, file), QStringLiteral("1.0"));
    ASSERT_EQ(list.volumeScales(1).size(), 2);
    EXPECT_EQ(list.volumeScales(1)[1].label, ScaleListFile::kUnknown);
    EXPECT_EQ(list.volumeScales(1)[1].value, 1.0f);
    ASSERT_TRUE(list.editFlow(1, QStringLiteral("CMH"), QStringLiteral("3600.5"), error));
    EXPECT_EQ(list.flowScales()[0].label, QStringLiteral("CMH"));
    EXPECT_EQ(list.flowScales()[0].value, 3600.5f);
    // Both numbers count from 1: volume scale 2 of flow scale 1 is the "Unknown" entry, which gets
    // a proper name and factor here.
    ASSERT_TRUE(list.editVolume(1, 2, QStringLiteral("ML"), QStringLiteral("1000"), error));
    EXPECT_EQ(list.volumeScales(1)[1].value, 1000.0f);
    // Entries that do not exist are not written.
    EXPECT_FALSE(list.editFlow(2, QStringLiteral("X"), QStringLiteral("1"), error));
    // Numbers start at 1, so 0 has to be refused just like the 2 beyond the end.
    EXPECT_FALSE(list.editFlow(0, QStringLiteral("X"), QStringLiteral("1"), error));
    EXPECT_FALSE(list.editVolume(1, 3, QStringLiteral("X"), QStringLiteral("1"), error));
    EXPECT_FALSE(list.addVolume(2, QStringLiteral("X"), QStringLiteral("1"), error));
    // The fallback "none" comes back only if the key is absent, which shows that the refused edit
    // of entry 0 left no Flow-0 section behind.
    EXPECT_EQ(GetString(QStringLiteral("Metric\\Flow-0"), QStringLiteral("lbl"), QStringLiteral("none"), file),
              QStringLiteral("none"));
}

TEST(ScaleList, AFileThatCannotBeWrittenIsReported)
{
    // A folder where the file should be: it reads as empty and takes no write.
    const QString file = testenv::freshDir(QStringLiteral("blocked")) + QStringLiteral("/scaling.set");
    ASSERT_TRUE(QDir().mkpath(file));
    const ScaleListFile list(file, 0);
    QString error;
    // With no entries to match, the lookup has to write "Unknown". The failed write must reach the
    // caller as a missing result, not as an index to an entry that was never stored.
    EXPECT_FALSE(list.lookupFlow(5.0f, error).has_value());
    EXPECT_TRUE(error.startsWith(QStringLiteral("Unable to write the scaling list file"))) << error.toStdString();
    EXPECT_FALSE(list.addFlow(QStringLiteral("X"), QStringLiteral("2"), error));
}
