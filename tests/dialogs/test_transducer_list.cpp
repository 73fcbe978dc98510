// The transducer list of transducers.set and what a path takes from it.
#include "dialogs/path_rules.h"
#include "dialogs/transducer_list.h"

#include "base/inistore.h"
#include "common/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QString freshFile() { return testenv::freshDir(QStringLiteral("xducers")) + QStringLiteral("/transducers.set"); }

// EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a value. The
// file is closed on return, before the caller reads it.
QString twoModels()
{
    const QString file = freshFile();
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Transducers\\Models]\r\ncount=2\r\n"
            "[Transducers\\Ducer-1]\r\nModel=1 MHz wide\r\nFreq=1000000\r\nSigdy=0.000006\r\n"
            "[Transducers\\Ducer-2]\r\nModel=500k\r\nFreq=500000\r\n");   // no Sigdy
    return file;
}

// Both velocity limits are above zero, so Keep accepts this path unless a test changes them. The
// delay is in the unit of the family under test: seconds for the 3640, microseconds for the 2930.
PathParams path(float freq, float delay)
{
    PathParams p{};
    p.Length = 10.0f;
    p.Angle = 45.0f;
    p.MaxVelocity = 30.0f;
    p.MaxVelocityChange = 1.0f;
    p.Freq = freq;
    p.SigDelay = delay;
    return p;
}

}  // namespace

TEST(TransducerList, EntriesWithTheirDefaults)
{
    const TransducerListFile list(twoModels());
    ASSERT_EQ(list.count(), 2);
    const QVector<TransducerEntry> e = list.entries();
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].model, QStringLiteral("1 MHz wide"));
    EXPECT_EQ(e[0].sigdy, 0.000006f);
    // Ducer-2 has no Sigdy key and gets the default instead of 0, which lets lookup find it by
    // that delay.
    EXPECT_EQ(e[1].sigdy, TransducerListFile::kDefaultSigdy);
    // Entries are numbered from 1, so entry(1) is e[0]. The number 0 is kept for "Unknown" and
    // never names an entry.
    EXPECT_FALSE(list.entry(0).has_value());
    EXPECT_FALSE(list.entry(3).has_value());
    // A missing file is an empty list with the count 0, unlike a damaged count, which has no
    // value.
    EXPECT_EQ(TransducerListFile(freshFile()).count(), 0);
}

TEST(TransducerList, LookupComparesTheDelayInTheFamilysUnit)
{
    const TransducerListFile list(twoModels());
    const QVector<TransducerEntry> e = list.entries();
    // The 3640 keeps seconds, the 2930 microseconds.
    EXPECT_EQ(TransducerListFile::lookup(e, Family::F3640, 1000000.0f, 0.000006f), 1);
    // The entry's 0.000006 s is 6 microseconds for a 2930 path, and lookup has to convert before
    // it compares.
    EXPECT_EQ(TransducerListFile::lookup(e, Family::F2930, 1000000.0f, PathSigDelayOf(Family::F2930, 0.000006f)), 1);
    // The same figure taken as microseconds is a million times too small, so nothing matches and
    // the result is 0, "Unknown".
    EXPECT_EQ(TransducerListFile::lookup(e, Family::F2930, 1000000.0f, 0.000006f), 0);
    // The frequency fits entry 1 but the delay is 7 instead of 6 microseconds; both have to match.
    EXPECT_EQ(TransducerListFile::lookup(e, Family::F3640, 1000000.0f, 0.000007f), 0);
    EXPECT_EQ(TransducerListFile::lookup(e, Family::F3640, 500000.0f, TransducerListFile::kDefaultSigdy), 2);
}

TEST(TransducerList, KeepingAPathTakesTheEntryOrKeepsItsOwnValuesForUnknown)
{
    const TransducerListFile list(twoModels());
    const auto entry = list.entry(1);
    pathrules::PathEdits edits = pathrules::EditsOf(path(1000.0f, 6.0f));

    PathParams p2930 = path(1000.0f, 6.0f);
    // Keep returns a refusal text, so an empty result means that the path was stored.
    ASSERT_FALSE(pathrules::Keep(Family::F2930, edits, 1, entry, p2930).has_value());
    EXPECT_EQ(p2930.Freq, 1000000.0f);
    // The conversion from seconds may change the last bits, hence the looser comparison. The 3640
    // value below is taken over unconverted and compared exactly.
    EXPECT_FLOAT_EQ(p2930.SigDelay, 6.0f);   // microseconds, as the 2930 stores it
    PathParams p3640 = path(1000.0f, 2.8e-6f);
    ASSERT_FALSE(pathrules::Keep(Family::F3640, edits, 1, entry, p3640).has_value());
    EXPECT_EQ(p3640.SigDelay, 0.000006f);

    // "Unknown" keeps the path's own frequency and delay.
    PathParams own = path(123456.0f, 7.5f);
    edits = pathrules::EditsOf(own);
    ASSERT_FALSE(pathrules::Keep(Family::F2930, edits, 0, std::nullopt, own).has_value());
    EXPECT_EQ(own.Freq, 123456.0f);
    EXPECT_EQ(own.SigDelay, 7.5f);
    // So does an entry the list no longer holds.
    ASSERT_FALSE(pathrules::Keep(Family::F2930, edits, 5, std::nullopt, own).has_value());
    EXPECT_EQ(own.Freq, 123456.0f);
}

TEST(TransducerList, AShownWordThatNoLongerFitsFallsBackToTheLookup)
{
    const TransducerListFile list(twoModels());
    const QVector<TransducerEntry> e = list.entries();
    const PathParams p = path(500000.0f, TransducerListFile::kDefaultSigdy);
    EXPECT_EQ(pathrules::TransducerOf(2, 2, e, Family::F3640, p), 2);   // the saved word
    // A saved 0 is an answer of its own: "Unknown" stays, although the lookup would find entry 2
    // for this path.
    EXPECT_EQ(pathrules::TransducerOf(0, 2, e, Family::F3640, p), 0);
    // An entry whose values the path does not have (a fresh set's words are 1).
    EXPECT_EQ(pathrules::TransducerOf(1, 2, e, Family::F3640, p), 2);
    // Word 1 does not fit and the lookup finds nothing either, so the result is 0.
    EXPECT_EQ(pathrules::TransducerOf(1, 2, e, Family::F3640, path(1.0f, 1.0f)), 0);
    // None of these words lies within 0 to 2. They must be rejected before being used as an index,
    // after which the lookup finds entry 2.
    for (int32_t word : {-1, 3, 1000, -77})
        EXPECT_EQ(pathrules::TransducerOf(word, 2, e, Family::F3640, p), 2) << word;
}

TEST(TransducerList, NewEntriesOnAFreshFileAndEditsOfExistingOnes)
{
    const QString file = freshFile();
    const TransducerListFile list(file);
    QString error;
    // The first entry of a missing list is entry 1 (not a number 0 that is never written).
    EXPECT_EQ(list.add(QStringLiteral("A-model-name-longer-than-nineteen"), 2000000.0f, 0.000004f, error), 1);
    // The returned number is the new entry's own number, the one that entry() and edit() take.
    EXPECT_EQ(list.add(QStringLiteral("B"), 1000.0f, 0.00001f, error), 2);
    ASSERT_EQ(list.count(), 2);
    // Model names are cut to 19 characters, and the first 19 of this one end with "longer".
    EXPECT_EQ(list.entry(1)->model, QStringLiteral("A-model-name-longer"));
    EXPECT_EQ(list.entry(1)->freq, 2000000.0f);
    ASSERT_TRUE(list.edit(2, 1500.0f, 0.00002f, error));
    EXPECT_EQ(list.entry(2)->freq, 1500.0f);
    // An edit takes only frequency and delay, so the name has to survive it.
    EXPECT_EQ(list.entry(2)->model, QStringLiteral("B"));
    EXPECT_FALSE(list.edit(0, 1.0f, 1.0f, error));
    // An edit past the end must not act as an add; the count checked below stays at 2.
    EXPECT_FALSE(list.edit(3, 1.0f, 1.0f, error));
    EXPECT_EQ(list.count(), 2);
}

TEST(TransducerList, ADamagedCountOffersOnlyUnknownAndTakesNoNewEntry)
{
    const QString file = freshFile();
    ASSERT_TRUE(SetInteger(QStringLiteral("Transducers\\Models"), QStringLiteral("count"), -3, file));
    const TransducerListFile list(file);
    EXPECT_FALSE(list.count().has_value());
    EXPECT_TRUE(list.entries().isEmpty());
    QString error;
    EXPECT_FALSE(list.add(QStringLiteral("X"), 1.0f, 1.0f, error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("damaged")));
    // The bad count is left in the file as found, neither repaired nor raised to -2 by the refused
    // add.
    EXPECT_EQ(GetInteger(QStringLiteral("Transducers\\Models"), QStringLiteral("count"), 0, file), -3);
}

TEST(TransducerList, VelocityLimitsMustBothBeAboveZero)
{
    const TransducerListFile list(twoModels());
    // Each pair breaks just one of the two limits, so checking only one of them would let a case
    // through.
    for (auto [velocity, change] : {std::pair{0.0f, 1.0f}, std::pair{30.0f, 0.0f}, std::pair{-1.0f, 1.0f}}) {
        PathParams p = path(1000.0f, 6.0f);
        const PathParams before = p;
        pathrules::PathEdits edits = pathrules::EditsOf(p);
        edits.maxVelocity = QString::number(velocity);
        edits.maxVelocityChange = QString::number(change);
        // This length is a valid change. It must not be stored either, since a refusal leaves the
        // whole path as it was.
        edits.length = QStringLiteral("99");
        const auto refused = pathrules::Keep(Family::F2930, edits, 1, list.entry(1), p);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(*refused, pathrules::kBadVelocity);
        // Comparing the raw bytes covers every field, also those this test does not name.
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    }
    PathParams p = path(1000.0f, 6.0f);
    // Here -1 means that nothing is selected in the list, which is refused, while 0 is the valid
    // choice "Unknown".
    EXPECT_EQ(pathrules::Keep(Family::F2930, pathrules::EditsOf(p), -1, std::nullopt, p), pathrules::kNoTransducer);
}
