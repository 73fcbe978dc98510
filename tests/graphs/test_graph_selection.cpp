// The graph variables: names, selection words and their settings keys, the
// qualification of CSV, legacy and binary data sets on disk, and which file
// each variable is read from.
#include "graphs/graph_selection.h"

#include "base/inistore.h"
#include "common/test_env.h"
#include "datalog/live_record.h"
#include "params/live_data.h"
#include "params/section_masks.h"

#include "graph_test_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <set>

namespace {

using graphtest::writeText;

LiveData someValues()
{
    // The braces zero every field first, so whatever isn't set below, such as a value without a
    // line here, is 0 and not random.
    LiveData d{};
    for (int s = 0; s < LiveData::kSections; ++s)
        d.SectionFlow[s] = 10.0f + s, d.SectionVolumeTotal[s] = 100.0f, d.SectionTemperature[s] = 20.0f,
        d.SectionLevel[s] = 1.5f;
    // Every path gets values, including those the masks leave out, so a path missing from the
    // logged files is missing because of its mask and not for want of data.
    for (int p = 0; p < LiveData::kPaths; ++p)
        d.PathVelocity[p] = 1.0f + p, d.PathVSound[p] = 1480.0f, d.PathGainDb[p] = 30.0f, d.PathGainPct[p] = 50.0f,
        d.PathSnr[p] = 20.0f;
    d.TotalFlow = 25.0f;
    return d;
}

// A live data set of a meter with sections 1 and 2 in use and paths 1 to 4.
QString liveDataSet(Family family)
{
    const QString folder = testenv::freshDir(QStringLiteral("live")) + QStringLiteral("/Data-1");
    QDir().mkpath(folder);
    SectionMasks m;
    // The section and level counts differ by family, while the enabled paths below are the same
    // for both.
    m.sections = family == Family::F3640 ? 4 : 5;
    m.levels = family == Family::F3640 ? 4 : 8;
    // Each entry belongs to one section and each bit to one path: 0x3 sets bits 0 and 1, paths 1
    // and 2, for section 1; 0xC sets bits 2 and 3, paths 3 and 4, for section 2. The other
    // sections get no path and so count as not in use.
    m.pathEnable[0] = 0x3;
    m.pathEnable[1] = 0xC;
    for (const SeriesLine& line :
         LiveRecordLines(family, someValues(), m, folder, QStringLiteral("03152024"), QStringLiteral("03/15/24 14:05:09")))
        writeText(line.path, line.text.toUtf8());
    return folder;
}

// Turns the allowed words into a set of variable codes, so that a test can compare the whole
// result at once and an extra variable fails it as surely as a missing one.
std::set<int> allowedVariables(const AllowedWords& w)
{
    std::set<int> out;
    for (int k = 0; k < kGraphVariables; ++k)
        if (w.allows(k))
            out.insert(k);
    return out;
}

}  // namespace

TEST(GraphVariables, NamesWordsAndBits)
{
    struct Case {
        int code;
        const char* name;
        SelectionWord word;
        int bit;
    };
    // The bit is the code less the first code of its word: 0 for Section, 24 for Path and 54 for
    // ExtraPath. Gain-10 is 43 - 24 = 19. A right-axis code first loses 74, so 74 + 64 becomes 64,
    // and 64 - 54 = 10, the same name and bit as on the left.
    for (const Case& c : {Case{0, "Total Flow", SelectionWord::Section, 0}, Case{5, "Flow-5", SelectionWord::Section, 5},
                          Case{6, "Temperature-1", SelectionWord::Section, 6}, Case{15, "Level-5", SelectionWord::Section, 15},
                          Case{16, "Level Channel-1", SelectionWord::Section, 16},
                          Case{23, "Level Channel-8", SelectionWord::Section, 23},
                          Case{24, "Velocity-1", SelectionWord::Path, 0}, Case{43, "Gain-10", SelectionWord::Path, 19},
                          Case{44, "Gain%-1", SelectionWord::Path, 20}, Case{54, "SNR-1", SelectionWord::ExtraPath, 0},
                          Case{73, "VSND-10", SelectionWord::ExtraPath, 19}, Case{74 + 64, "VSND-1", SelectionWord::ExtraPath, 10}}) {
        EXPECT_EQ(GraphSeriesName(c.code), QLatin1String(c.name)) << c.code;
        EXPECT_EQ(BitOfVariable(c.code).word, c.word) << c.code;
        EXPECT_EQ(BitOfVariable(c.code).bit, c.bit) << c.code;
    }
    // Every name is unique, fits 19 characters and reads back.
    std::set<QString> names;
    for (int k = 0; k < kGraphVariables; ++k) {
        const QString name = GraphSeriesName(k);
        EXPECT_LE(name.size(), 19);
        names.insert(name);
        // The name is looked up in lower case, so the search must ignore case as well as find the
        // right code.
        EXPECT_EQ(GraphVariableByName(name.toLower()), k) << name.toStdString();
    }
    // A set drops duplicates, so its size equals the number of variables only if no two names are
    // the same.
    EXPECT_EQ(names.size(), size_t(kGraphVariables));
    // Sections end at 5, so a name that merely looks like a variable must give no result.
    EXPECT_FALSE(GraphVariableByName(QStringLiteral("Flow-6")));
}

TEST(GraphSelectionWords, StoredUnderTheirKeysAndMaskedForTheModel)
{
    const QString file = testenv::freshDir() + QStringLiteral("/Pelion32.set");
    EXPECT_TRUE(ReadGraphSelection(file).empty());  // default 0
    GraphSelection s;
    s.set(0, true);            // Total Flow, left
    s.set(5, true);            // Flow-5, left
    s.set(20, true);           // Level Channel-5, left
    s.set(74 + 1, true);       // Flow-1, right
    s.set(74 + 54, true);      // SNR-1, right
    s.set(74 + 30, true);      // Velocity-7, right
    ASSERT_TRUE(WriteGraphSelection(s, file));
    const QString group = QStringLiteral("Graph\\Data");
    // The keys ending in p hold the left axis and those ending in s the right. Codes 0, 5 and 20
    // are their own bits in the section word, which makes 1 + 32 + 1048576 = 1048609.
    EXPECT_EQ(GetInteger(group, QStringLiteral("sectp"), -1, file), (1 | 1 << 5 | 1 << 20));
    // The default of -1 tells a missing key from a stored zero: words with nothing selected must
    // be written too.
    EXPECT_EQ(GetInteger(group, QStringLiteral("npathp"), -1, file), 0);
    EXPECT_EQ(GetInteger(group, QStringLiteral("xpathp"), -1, file), 0);
    EXPECT_EQ(GetInteger(group, QStringLiteral("sects"), -1, file), 2);
    // Velocity-7 is code 30, and 30 - 24 = 6 gives the bit. SNR-1 is code 54, the first of its
    // word, hence the 1 in the next key.
    EXPECT_EQ(GetInteger(group, QStringLiteral("npaths"), -1, file), 1 << 6);
    EXPECT_EQ(GetInteger(group, QStringLiteral("xpaths"), -1, file), 1);
    EXPECT_EQ(ReadGraphSelection(file), s);

    // Section 5 and channels 5 to 8 are shown, and plotted, for the 2930 only.
    EXPECT_EQ(PlottedSelection(file, 2), s);
    // Models 1 and 3 lose Flow-5 and Level Channel-5, but Velocity-7 stays: the limit is on
    // sections and channels, not on paths.
    for (int model : {1, 3}) {
        const GraphSelection p = PlottedSelection(file, model);
        EXPECT_TRUE(p.isSelected(0));
        EXPECT_FALSE(p.isSelected(5)) << model;
        EXPECT_FALSE(p.isSelected(20)) << model;
        EXPECT_TRUE(p.isSelected(74 + 1));
        EXPECT_TRUE(p.isSelected(74 + 30));
    }
}

TEST(GraphQualification, CsvDataSetOfALiveRun)
{
    // Sections 1 and 2 with paths 1 to 4: what they logged is offered, nothing else.
    const std::set<int> expected = {0, 1, 2, 6, 7, 11, 12, 24, 25, 26, 27, 34, 35, 36, 37,
                                    44, 45, 46, 47, 54, 55, 56, 57, 64, 65, 66, 67};
    // Both families must offer the same variables although their section and level masks differ in
    // size.
    for (Family f : {Family::F2930, Family::F3640}) {
        const QString folder = liveDataSet(f);
        std::vector<QString> progress;
        const AllowedWords w = QualifyDataSet(folder, DataSetKind::Csv, [&](const QString& t) { progress.push_back(t); });
        EXPECT_EQ(allowedVariables(w), expected);
        // There is one opening message, then 5, 8 and 10 more, 24 in all; the last therefore
        // carries 23 dots. The count is asserted first because front and back need a non-empty
        // vector.
        ASSERT_EQ(progress.size(), 1u + 5 + 8 + 10);
        EXPECT_EQ(progress.front(), QStringLiteral("Qualifying dataset, Please be patient."));
        EXPECT_EQ(progress.back(), QStringLiteral("Qualifying dataset, Please be patient.") + QString(23, QLatin1Char('.')));
    }
}

TEST(GraphQualification, EmptyFieldsAndMissingFiles)
{
    const QString folder = testenv::freshDir(QStringLiteral("csv"));
    writeText(folder + QStringLiteral("/03152024 Q1.csv"), "03/15/24 14:05:09,12.5,\r\n03/15/24 14:06:09,12.5,3\r\n");
    // The value stands in the second field after the time, so it belongs to channel 2: 16 + 1 =
    // 17.
    writeText(folder + QStringLiteral("/03152024 L.csv"), "03/15/24 14:05:09,,2.5,,\r\n");
    // The fields are sound velocity, gain, gain percent and SNR of path 3. Only the first and
    // third are filled, giving 64 + 2 = 66 and 44 + 2 = 46.
    writeText(folder + QStringLiteral("/03152024 P3.csv"), "03/15/24 14:05:09,1480,,50,\r\n");
    // The status file ends in "S.csv" too: it must not stand for the totals.
    writeText(folder + QStringLiteral("/03152024 ES.csv"), "03/15/24 14:05:09,1,1,0,0,0\r\n");
    // Only the first line counts: a level in line 2 does not qualify it.
    EXPECT_EQ(allowedVariables(QualifyDataSet(folder, DataSetKind::Csv)), (std::set<int>{1, 17, 46, 66}));
}

TEST(GraphQualification, LegacyDataSetLeavesTheWorkingFolderAlone)
{
    const QString folder = testenv::freshDir(QStringLiteral("legacy"));
    writeText(folder + QStringLiteral("/sect1/0315Q1"), "03/15/24 14:05:09,5.5,1.25\n");
    // The second value is the temperature; it is empty, so code 6 is not offered although the file
    // exists.
    writeText(folder + QStringLiteral("/sect1/0315T1"), "03/15/24 14:05:09,100,\n");
    writeText(folder + QStringLiteral("/sect1/0315V1"), "03/15/24 14:05:09,1.0,,,\n");
    // Path 3 is filled here and empty in the file of section 1, so code 26 can only come from this
    // file.
    writeText(folder + QStringLiteral("/sect2/0315V2"), "03/15/24 14:05:09,,,2.0\n");
    // Legacy path files count from 0: P0 is path 1 and gives codes 64, 34, 44 and 54 from its four
    // fields.
    writeText(folder + QStringLiteral("/0315P0"), "03/15/24 14:05:09,1480,30,50,12\n");
    // Channel 2 gives code 17. The four sevens fill channels 5 to 8, which must not turn up as
    // codes 20 to 23.
    writeText(folder + QStringLiteral("/0315L"), "03/15/24 14:05:09,,0.5,,,7,7,7,7\n");
    writeText(folder + QStringLiteral("/0315E"), "03/15/24 14:05:09,0,1,0\n");
    // The data lies in subfolders, and the process has a single current folder; were it left
    // changed, relative paths elsewhere would point to the wrong place.
    const QString before = QDir::currentPath();
    // Velocity of path 1 from section 1, of path 3 from section 2; channels 1-4 only.
    EXPECT_EQ(allowedVariables(QualifyDataSet(folder, DataSetKind::Legacy)),
              (std::set<int>{1, 11, 17, 24, 26, 34, 44, 54, 64}));
    EXPECT_EQ(QDir::currentPath(), before);
    // The same files as a CSV data set qualify nothing.
    EXPECT_TRUE(allowedVariables(QualifyDataSet(folder, DataSetKind::Csv)).empty());
}

TEST(GraphQualification, BinaryDataSetOffersNothingToTheLegacyRules)
{
    const QString folder = testenv::freshDir(QStringLiteral("bin"));
    // The file has a size and non-zero bytes, so the empty result comes from the kind of data set
    // and not from an empty file.
    writeText(folder + QStringLiteral("/log.bin"), QByteArray(652 * 3, '\1'));
    EXPECT_TRUE(allowedVariables(QualifyDataSet(folder, DataSetKind::Binary)).empty());
}

TEST(GraphSources, FileAndFieldOfEachVariable)
{
    const QString csv = liveDataSet(Family::F2930);
    struct Case {
        int k;
        const char* file;
        int field;
    };
    // Field 0 is the time, so values count from 1. Flow and level share a Q file, the velocities
    // of all paths share V with the path number as field, and each path has its own P file:
    // Gain-2, code 35, is field 2 of P2.
    for (const Case& c : {Case{0, "03152024 S.csv", 1}, Case{2, "03152024 Q2.csv", 1}, Case{7, "03152024 T2.csv", 2},
                          Case{12, "03152024 Q2.csv", 2}, Case{25, "03152024 V.csv", 2}, Case{35, "03152024 P2.csv", 2},
                          Case{45, "03152024 P2.csv", 3}, Case{55, "03152024 P2.csv", 4}, Case{65, "03152024 P2.csv", 1},
                          Case{74 + 64, "03152024 P1.csv", 1}}) {
        const SeriesSource s = SeriesSourceOf(csv, DataSetKind::Csv, c.k);
        EXPECT_EQ(s.path, csv + QLatin1Char('/') + QLatin1String(c.file)) << c.k;
        EXPECT_EQ(s.field, c.field) << c.k;
    }
    EXPECT_TRUE(SeriesSourceOf(csv, DataSetKind::Csv, 3).path.isEmpty());    // section 3 not in use
    EXPECT_TRUE(SeriesSourceOf(csv, DataSetKind::Csv, 16).path.isEmpty());   // no level file

    // A data set written elsewhere without the blank still finds its totals.
    const QString plain = testenv::freshDir(QStringLiteral("plain"));
    // The content is no real record: finding the source of the totals here goes by the file name.
    writeText(plain + QStringLiteral("/0315S.csv"), "x,1\n");
    EXPECT_EQ(SeriesSourceOf(plain, DataSetKind::Csv, 0).path, plain + QStringLiteral("/0315S.csv"));

    const QString legacy = testenv::freshDir(QStringLiteral("legacy"));
    writeText(legacy + QStringLiteral("/sect1/0315V1"), "x,1\n");
    writeText(legacy + QStringLiteral("/sect2/0315V2"), "x,1\n");
    writeText(legacy + QStringLiteral("/sect2/0315Q2"), "x,1\n");
    writeText(legacy + QStringLiteral("/0315P4"), "x,1\n");
    writeText(legacy + QStringLiteral("/0315L"), "x,1\n");
    // Code 26 is Velocity-3. Both sections have a velocity file, and the one of section 1 is
    // taken; path 3 is field 3 in it.
    EXPECT_EQ(SeriesSourceOf(legacy, DataSetKind::Legacy, 26).path, legacy + QStringLiteral("/sect1/0315V1"));
    EXPECT_EQ(SeriesSourceOf(legacy, DataSetKind::Legacy, 26).field, 3);
    EXPECT_EQ(SeriesSourceOf(legacy, DataSetKind::Legacy, 12).path, legacy + QStringLiteral("/sect2/0315Q2"));
    EXPECT_EQ(SeriesSourceOf(legacy, DataSetKind::Legacy, 38).path, legacy + QStringLiteral("/0315P4"));  // path 5
    // Code 18 is Level Channel-3, since channels start at 16, and channel 3 is the third value
    // after the time.
    EXPECT_EQ(SeriesSourceOf(legacy, DataSetKind::Legacy, 18).field, 3);
    // Only section 2 has a flow file, so Flow-1 gets an empty path and is not given the file of
    // another section.
    EXPECT_TRUE(SeriesSourceOf(legacy, DataSetKind::Legacy, 1).path.isEmpty());
}
