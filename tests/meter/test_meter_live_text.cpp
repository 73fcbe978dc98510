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

// EXPECT is used because gtest's ASSERT macros need a function that returns void. After a parse
// error the document is null and object() is empty, so the caller's checks fail too instead of
// crashing.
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
    d.SectionFlow[4] = 0.1f;
    d.TotalVolume = NoValue;
    d.PathVelocity[9] = NoValue;
    d.PathDeltaTime[0] = 1.5e-6f;
    d.PathStatus[2] = 0x13;
    d.LevelStatus[7] = 6;
    // JSON has no NaN, so this entry has to come out as null just as NoValue does.
    d.PathSnr[1] = std::numeric_limits<float>::quiet_NaN();

    const QString line = LiveDataJson(meter);
    EXPECT_FALSE(line.contains('\n'));
    // The float must print in its short form: 0.1f widened to double would read
    // 0.10000000149011612.
    EXPECT_TRUE(line.startsWith("{\"SectionFlow\":[0,0,0,0,0.1],\"SectionVolumeTotal\":[")) << line.toStdString();
    const QJsonObject o = parse(line);
    EXPECT_EQ(o.size(), 21);
    EXPECT_EQ(o["SectionStatus"].toArray().size(), 5);
    EXPECT_EQ(o["PathVelocity"].toArray().size(), 10);
    EXPECT_EQ(o["LevelBits"].toArray().size(), 8);
    EXPECT_TRUE(o["TotalVolume"].isNull());
    EXPECT_TRUE(o["PathVelocity"].toArray()[9].isNull());
    EXPECT_TRUE(o["PathSnr"].toArray()[1].isNull());
    EXPECT_EQ(o["PathVelocity"].toArray()[8].toDouble(), 0.0);
    // Compared as float, because the double parsed from the text need not equal 1.5e-6f widened to
    // double. The text only has to carry enough digits to give the same float back.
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
    EXPECT_EQ(o["SectionFlow"].toArray().size(), 4);
    EXPECT_EQ(o["LevelValue"].toArray().size(), 4);
    EXPECT_EQ(o["PathVelocity"].toArray().size(), 10);
    EXPECT_EQ(o["SectionWord"].toInt(), 0x11);
    EXPECT_EQ(o["PathWord"].toInt(), 1024);
    // This family reports its states as packed words, so the per-item status arrays must be
    // absent, just as PathWord is absent for the 2930.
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
    // One line per JSON key, 21 in both forms. A trailing newline would add an empty 22nd element
    // to the split.
    EXPECT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[0], "SectionFlow: 0 0 0 0 0");
    EXPECT_TRUE(lines.contains("PathVelocity: 2.25 - 0 0 0 0 0 0 0 0"));
}

}  // namespace
