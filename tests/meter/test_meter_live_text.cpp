// LiveData as one JSON line and as readable text, per family.
#include "meter/live_data_text.h"

#include "link/comm_center.h"
#include "meter/c2930mb.h"
#include "meter/c3640.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Fills the live data of meter objects that are never connected, renders it as JSON, as readable
// lines and as a table, and checks the text. The tests write straight into liveData(), so no link
// or poll takes part. The JSON goes back through the parser and table rows are cut into cells, so
// most checks compare values rather than spacing. The two meter families differ in section and
// level counts and in how they carry status, which is why both are rendered.
QJsonObject parse(const QString& line)
{
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << line.toStdString();
    return doc.object();
}

TEST(LiveDataText, JsonOf2930FamilyWithNoValueAsNull)
{
    CCommCenter center;
    C2930MB meter(&center);
    LiveData& d = meter.liveData();
    // 0.1f has to print as 0.1, not as the widened double 0.10000000149.
    d.SectionFlow[4] = 0.1f;
    d.TotalVolume = NoValue;
    d.PathVelocity[9] = NoValue;
    d.PathDeltaTime[0] = 1.5e-6f;
    d.PathStatus[2] = 0x13;
    d.LevelStatus[7] = 6;
    // JSON has no form for NaN, so it has to come out as null, just like NoValue.
    d.PathSnr[1] = std::numeric_limits<float>::quiet_NaN();

    const QString line = LiveDataJson(meter);
    EXPECT_FALSE(line.contains('\n'));
    // Member order is checked on the raw line, because QJsonObject sorts its keys and loses it.
    EXPECT_TRUE(line.startsWith("{\"SectionFlow\":[0,0,0,0,0.1],\"SectionVolumeTotal\":[")) << line.toStdString();
    const QJsonObject o = parse(line);
    EXPECT_EQ(o.size(), 21);
    EXPECT_EQ(o["SectionStatus"].toArray().size(), 5);
    EXPECT_EQ(o["PathVelocity"].toArray().size(), 10);
    EXPECT_EQ(o["LevelBits"].toArray().size(), 8);
    // A missing key would read as undefined, not null, so this also proves that the member is
    // written.
    EXPECT_TRUE(o["TotalVolume"].isNull());
    EXPECT_TRUE(o["PathVelocity"].toArray()[9].isNull());
    EXPECT_TRUE(o["PathSnr"].toArray()[1].isNull());
    EXPECT_EQ(o["PathVelocity"].toArray()[8].toDouble(), 0.0);
    // The text must keep enough digits for the parsed double to narrow back to the same float.
    EXPECT_EQ(float(o["PathDeltaTime"].toArray()[0].toDouble()), 1.5e-6f);
    EXPECT_EQ(o["PathStatus"].toArray()[2].toInt(), 0x13);
    EXPECT_EQ(o["LevelStatus"].toArray()[7].toInt(), 6);
    EXPECT_FALSE(o.contains("PathWord"));
}

TEST(LiveDataText, JsonOf3640CarriesItsPackedWords)
{
    CCommCenter center;
    C3640 meter(&center);
    meter.liveData().SectionWord = 0x11;
    meter.liveData().PathWord = 1024;
    const QJsonObject o = parse(LiveDataJson(meter));
    // This family has four sections and four levels, against five and eight above, but the same
    // ten paths.
    EXPECT_EQ(o["SectionFlow"].toArray().size(), 4);
    EXPECT_EQ(o["LevelValue"].toArray().size(), 4);
    EXPECT_EQ(o["PathVelocity"].toArray().size(), 10);
    EXPECT_EQ(o["SectionWord"].toInt(), 0x11);
    EXPECT_EQ(o["PathWord"].toInt(), 1024);
    for (const char* key : {"SectionStatus", "PathStatus", "LevelStatus"})
        EXPECT_FALSE(o.contains(key)) << key;
}

TEST(LiveDataText, ReadableLinesShowADashForNoValue)
{
    CCommCenter center;
    C2930MB meter(&center);
    meter.liveData().PathVelocity[0] = 2.25f;
    meter.liveData().PathVelocity[1] = NoValue;
    const QStringList lines = LiveDataText(meter).split('\n');
    // One line for each of the 21 JSON members; a newline at the end would add an empty 22nd
    // entry.
    EXPECT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[0], "SectionFlow: 0 0 0 0 0");
    EXPECT_TRUE(lines.contains("PathVelocity: 2.25 - 0 0 0 0 0 0 0 0"));
}

// The table's row as its cells: the name (up to two spaces) and the values.
QStringList tableRow(const QString& table, const QString& name)
{
    for (const QString& line : table.split('\n')) {
        // Names hold single spaces themselves, so two spaces mark where a name ends. The first
        // matching row wins, which matters for names that occur twice.
        if (line.startsWith(name + "  "))
            return QStringList{name} + line.mid(name.size()).split(' ', Qt::SkipEmptyParts);
    }
    // A row that isn't found gives size 0 and empty cells, so the caller's comparison fails
    // without an index out of range.
    return {};
}

TEST(LiveDataTable, ColumnsPerFamilyTimesScaledAndNoValueAsADash)
{
    CCommCenter center;
    C2930MB meter(&center);
    LiveData& d = meter.liveData();
    d.SectionFlow[4] = 12.5f;
    d.TotalFlow = 12.5f;
    // Cell 0 of a row is its name, so section index 1 is looked up as cell 2 below.
    d.SectionLevel[1] = NoValue;
    d.PathTravelFwd[0] = 2.0625e-3f;    // seconds in the poll, us in the table
    d.PathDeltaTime[9] = 1.25e-6f;      // ns
    // Infinity is no usable number either and is shown as a dash.
    d.PathSnr[2] = std::numeric_limits<float>::infinity();
    d.PathStatus[3] = 17;
    SystemParams sys{};
    sys.EnglishMetric = 1;
    sys.VolScaling = 1.0f;

    const QString t = LiveDataTable(meter, &sys);
    EXPECT_EQ(tableRow(t, "Section"), (QStringList{"Section", "1", "2", "3", "4", "5", "Total"}));
    EXPECT_EQ(tableRow(t, "Flow (m3/s)"), (QStringList{"Flow (m3/s)", "0.000", "0.000", "0.000", "0.000", "12.500", "12.500"}));
    EXPECT_EQ(tableRow(t, "Level (m)").value(2), "-");
    EXPECT_EQ(tableRow(t, "Path").size(), 11);
    EXPECT_EQ(tableRow(t, "Velocity (m/s)").size(), 11);
    // 2.0625e-3 s times 1e6 gives 2062.5 us; the delta time of 1.25e-6 s times 1e9 gives 1250.0
    // ns.
    EXPECT_EQ(tableRow(t, "Travel time forward (us)").value(1), "2062.5");
    EXPECT_EQ(tableRow(t, "Delta time (ns)").value(10), "1250.0");
    EXPECT_EQ(tableRow(t, "S/N").value(3), "-");
    EXPECT_EQ(tableRow(t, "Status word").size(), 6);  // the sections' words come first
    // The name plus eight levels; the other family's row further down has the name plus four.
    EXPECT_EQ(tableRow(t, "Level input").size(), 9);
    EXPECT_FALSE(t.contains("ft"));
    for (const QString& line : t.split('\n'))
        EXPECT_FALSE(line.endsWith(' ')) << line.toStdString();

    C3640 m3640(&center);
    m3640.liveData().SectionWord = 0x11;
    const QString t3640 = LiveDataTable(m3640, &sys);
    EXPECT_EQ(tableRow(t3640, "Section"), (QStringList{"Section", "1", "2", "3", "4", "Total"}));
    EXPECT_EQ(tableRow(t3640, "Level input").size(), 5);
    EXPECT_TRUE(tableRow(t3640, "Status word").isEmpty());  // its status is in the packed words
    // The packed words print in decimal, so 0x11 shows as 17, and no newline follows the last
    // line.
    EXPECT_TRUE(t3640.endsWith("Status words: path 0, section 17, level 0"));
}

TEST(LiveDataTable, UnitsFollowTheMetersUnitSystemAndVolumeScaling)
{
    CCommCenter center;
    C2930MB meter(&center);
    struct Case {
        int englishMetric;
        float volScaling;
        const char* flow;
        const char* volume;
    };
    // The scaling picks the volume unit: 43560 ft3 make one acre-foot, and 1000 gives thousands of
    // m3. The flow unit depends on EnglishMetric alone.
    const Case cases[] = {
        {0, 1.0f, "Flow (ft3/s)", "Volume (ft3)"},
        {0, 43560.0f, "Flow (ft3/s)", "Volume (acre-ft)"},
        {1, 1000.0f, "Flow (m3/s)", "Volume (1000 m3)"},
        {2, 1.0f, "Flow (m3/s)", "Volume (m3)"},                                   // any non-zero is metric
        {0, std::numeric_limits<float>::quiet_NaN(), "Flow (ft3/s)", "Volume (ft3)"},  // no number: not shown
        {1, -5.0f, "Flow (m3/s)", "Volume (m3)"},
    };
    for (const Case& c : cases) {
        SystemParams sys{};
        sys.EnglishMetric = c.englishMetric;
        sys.VolScaling = c.volScaling;
        const QString t = LiveDataTable(meter, &sys);
        // Seven cells are the label, five sections and the total. A wrong unit in the label means
        // no row is found, and the size is 0.
        EXPECT_EQ(tableRow(t, c.flow).size(), 7) << c.flow << " " << c.volScaling;
        EXPECT_EQ(tableRow(t, c.volume).size(), 7) << c.volume << "\n" << t.toStdString();
    }
    // Without system parameters the units are unknown, so the labels say so and the rows keep
    // their full width.
    const QString unknown = LiveDataTable(meter, nullptr);
    EXPECT_EQ(tableRow(unknown, "Flow (meter units)").size(), 7);
    EXPECT_EQ(tableRow(unknown, "Velocity (meter units)").size(), 11);
}

}  // namespace
