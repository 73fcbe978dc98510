/*
 * Saves parameter sets to binary files, loads them back and checks bytes, refusals and messages. A
 * file starts with a four-byte little-endian model code (1 for the 3640, 2 for the 2930, 3 for the
 * 2930+), and the parameter image follows it. marked() supplies sets with recognisable values,
 * which wordAt and floatAt look up at fixed offsets, while writeAll prepares damaged, foreign or
 * padded files. A ScriptedHost in each test collects the messages that the save and load calls
 * raise.
 */
#include "params/binary_param_file.h"

#include "common/scripted_host.h"
#include "common/test_env.h"
#include "common/read_all.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QtEndian>
#include <cerrno>

namespace {

// WriteOnly truncates, so the file ends up with just these bytes. A failed ASSERT leaves this
// helper only; the calling test goes on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// There is no bounds check here, so the tests assert the file size before they read words from it.
int32_t wordAt(const QByteArray& b, int offset) { return qFromLittleEndian<int32_t>(b.constData() + offset); }
float floatAt(const QByteArray& b, int offset) { return std::bit_cast<float>(wordAt(b, offset)); }

// A set whose every record differs from the defaults, so misplaced words show.
ParameterSet marked(ModelCode model)
{
    ParameterSet set = ParameterSet::forModel(model);
    // The record is changed in a local variable and reaches the set only through put(). Indexes
    // start at 0: record 1 is section 2, and path record 2 is path 3.
    SectionParams sec = set.record<SectionParams>(1);
    sec.PipeArea = 2.5f;
    sec.LayerElevation[3] = 44.0f;
    sec.Layers = 5;
    set.put(1, sec);
    PathParams path = set.record<PathParams>(2);
    path.Angle = 33.0f;
    path.MaxBadMeasures = 21;
    set.put(2, path);
    MeterInfo info = set.info();
    info.HostID = 9;
    info.Spare[3] = 0x1234;
    set.setInfo(info);
    return set;
}

} // namespace

TEST(BinaryParamFile, LayoutOnDisk)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();

    ASSERT_TRUE(saveBinary(marked(ModelCode::M3640), ModelCode::M3640, dir + "/a.acd"));
    const QByteArray a = readAll(dir + "/a.acd");
    ASSERT_EQ(a.size(), 1960);
    EXPECT_EQ(wordAt(a, 0), 1);
    EXPECT_EQ(wordAt(a, 4 + 43 * 4), 9);              // MeterInfo first: HostID
    EXPECT_EQ(floatAt(a, 188), 1.0f);                 // FlowScaling
    EXPECT_EQ(floatAt(a, 188 + 8), 2.0f);             // RepRate as a float
    // The 3640 file holds one array per field. Bytes 240 to 816 are 144 words, 36 for each of four
    // sections, so PipeArea of section 2 is word 1. Elevations begin at word 84 with eight per
    // section: the 4th of section 2 is word 84 + 8 + 3 = 95, byte 620.
    EXPECT_EQ(floatAt(a, 240 + 4), 2.5f);             // PipeArea of section 2
    EXPECT_EQ(floatAt(a, 240 + 4 * (52 + 32 + 8 + 3)), 44.0f);   // its 4th elevation
    EXPECT_EQ(wordAt(a, 240 + 4 * (116 + 24 + 1)), 5);           // its Layers
    EXPECT_EQ(floatAt(a, 816 + 4 * (10 + 2)), 33.0f); // Angle is the second path array
    EXPECT_EQ(wordAt(a, 816 + 4 * (80 + 2)), 21);
    EXPECT_EQ(wordAt(a, 1832 + 4 * 8), 900);          // MainInterval

    ASSERT_TRUE(saveBinary(marked(ModelCode::M2930Plus), ModelCode::M2930Plus, dir + "/b.acd"));
    const QByteArray b = readAll(dir + "/b.acd");
    ASSERT_EQ(b.size(), 2056);
    EXPECT_EQ(wordAt(b, 0), 3);
    EXPECT_EQ(floatAt(b, 4 + 4), 43560.0f);
    // The 2930 family stores whole records one after another: sections of 144 bytes from 56, paths
    // of 36 bytes from 776, and MeterInfo last, from 1872. Section 2 therefore starts at 200 and
    // path 3 at 848.
    EXPECT_EQ(floatAt(b, 56 + 144), 2.5f);
    EXPECT_EQ(wordAt(b, 56 + 144 + 35 * 4), 5);
    EXPECT_EQ(floatAt(b, 776 + 2 * 36), 33.0f);
    EXPECT_EQ(wordAt(b, 1872 + 43 * 4), 9);
    EXPECT_EQ(wordAt(b, 1872 + (20 + 3) * 4), 0x1234);
    EXPECT_TRUE(host.messages().isEmpty());
}

TEST(BinaryParamFile, LoadGivesBackWhatWasSaved)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();
    for (ModelCode model : {ModelCode::M3640, ModelCode::M2930, ModelCode::M2930Plus}) {
        const ParameterSet saved = marked(model);
        ASSERT_TRUE(saveBinary(saved, model, dir + "/x.acd"));
        ParameterSet loaded = ParameterSet::forModel(model);
        ASSERT_TRUE(loadBinary(loaded, model, dir + "/x.acd"));
        // Comparing image bytes catches a difference in any word, even one that no other check
        // here names. The model code sits in front of the image, so it is checked separately.
        EXPECT_TRUE(std::equal(saved.image().begin(), saved.image().end(), loaded.image().begin()));
        EXPECT_EQ(binaryFileModel(dir + "/x.acd"), int32_t(model));
    }
}

TEST(BinaryParamFile, RefusesOtherModelsAndIncompleteFiles)
{
    const QString dir = testenv::freshDir();
    {
        // The inner scope ends this host before the cases below create their own, so its messages
        // cannot mix with theirs.
        ScriptedHost quiet;
        saveBinary(ParameterSet(Family::F2930), ModelCode::M2930, dir + "/2930.acd");
        saveBinary(ParameterSet(Family::F2930), ModelCode::M2930Plus, dir + "/2930p.acd");
        saveBinary(ParameterSet(Family::F3640), ModelCode::M3640, dir + "/3640.acd");
    }
    writeAll(dir + "/text.acd", "[System1]\r\nFlowScaling = 1.000000\r\n");
    // Too short to hold a four-byte model code, which counts as the wrong model, not as an
    // incomplete file.
    writeAll(dir + "/tiny.acd", "\x02\x00");
    // 1000 of 2056 bytes: the model code is intact, so the load passes the model check and fails
    // on the length.
    QByteArray shortFile = readAll(dir + "/2930.acd").left(1000);
    writeAll(dir + "/short.acd", shortFile);

    const QString notThisModel = QStringLiteral("Parameter file is not for this model type");
    struct Case { const char* file; ModelCode model; QString message; };
    // The model is judged before the length: text.acd is far too short as well, yet gets the model
    // message. The 2930 and 2930+ refuse each other's files although their images have the same
    // size.
    const Case cases[] = {
        {"2930.acd", ModelCode::M2930Plus, notThisModel},
        {"2930p.acd", ModelCode::M2930, notThisModel},
        {"3640.acd", ModelCode::M2930, notThisModel},
        {"2930.acd", ModelCode::M3640, notThisModel},
        {"text.acd", ModelCode::M2930, notThisModel},
        {"tiny.acd", ModelCode::M2930, notThisModel},
        {"short.acd", ModelCode::M2930, QStringLiteral("Parameter file is incomplete\n") + dir + "/short.acd"},
        {"none.acd", ModelCode::M3640,
         QStringLiteral("Error code %1 encountered opening file\n%2").arg(ENOENT).arg(dir + "/none.acd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScriptedHost host;
        ParameterSet set = marked(c.model);
        const ParameterSet before = set;
        EXPECT_FALSE(loadBinary(set, c.model, dir + "/" + c.file));
        // A refused load must leave the caller's set as it was, also for short.acd, where the
        // first part of the image could be read.
        EXPECT_TRUE(set == before);
        EXPECT_EQ(host.messages(), QStringList{c.message});
    }
}

TEST(BinaryParamFile, SaveKeepsTheTailAndNeverDestroysTheOldFile)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();
    const QString path = dir + "/long.acd";
    QByteArray old(3000, 'T');
    writeAll(path, old);
    ASSERT_TRUE(saveBinary(ParameterSet(Family::F2930), ModelCode::M2930, path));
    const QByteArray now = readAll(path);
    ASSERT_EQ(now.size(), 3000);
    EXPECT_EQ(wordAt(now, 0), 2);
    // The save overwrites the first 2056 bytes in place and does not truncate, so the remaining
    // 944 bytes keep their old content.
    EXPECT_EQ(now.mid(2056), old.mid(2056));

    EXPECT_FALSE(saveBinary(ParameterSet(Family::F2930), ModelCode::M2930, dir + "/no/such/x.acd"));
    ASSERT_EQ(host.messages().size(), 1);
    EXPECT_TRUE(host.messages()[0].startsWith(QStringLiteral("Error code %1 encountered opening file\n").arg(ENOENT)));
    EXPECT_TRUE(host.messages()[0].endsWith(dir + "/no/such/x.acd"));
}

TEST(BinaryParamFile, TwoNineThirtyClampsAnUnknownPulseMode)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();
    // 0 to 3 are modes; anything else, compared unsigned, is 0. The 2930+ reads the same file.
    struct Case { int32_t mode; int32_t loaded; };
    // Compared unsigned, -1 becomes 4294967295 and INT32_MIN 2147483648. Both exceed 3, so one
    // upper limit also catches the negative modes.
    const Case cases[] = {{7, 0}, {-1, 0}, {3, 3}, {4, 0}, {0, 0}, {1, 1}, {2, 2}, {INT32_MIN, 0}, {INT32_MAX, 0}};
    for (ModelCode model : {ModelCode::M2930, ModelCode::M2930Plus}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << int(model) << " mode " << c.mode);
            ParameterSet set = ParameterSet::forModel(model);
            ASSERT_TRUE(saveBinary(set, model, dir + "/m.acd"));
            // The saver refuses a mode outside the choices, so the file gets it by hand.
            QByteArray bytes = readAll(dir + "/m.acd");
            // MeterInfo is the last 184 bytes of the 2052-byte image, which follows the 4-byte
            // model code: it starts at 1872, and offsetof leads on to the mode.
            const int at = 4 + 2052 - 184 + int(offsetof(MeterInfo, ISMode));
            qToLittleEndian<int32_t>(c.mode, bytes.data() + at);
            writeAll(dir + "/m.acd", bytes);
            ParameterSet loaded = ParameterSet::forModel(model);
            ASSERT_TRUE(loadBinary(loaded, model, dir + "/m.acd"));
            EXPECT_EQ(loaded.info().ISMode, c.loaded);
        }
    }
}

TEST(BinaryParamFile, AnOffsetPlacesTheImageInsideTheFile)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();
    const QString path = dir + "/embedded.bin";
    const QByteArray old(5000, 'E');
    writeAll(path, old);
    const ParameterSet saved = marked(ModelCode::M3640);
    // The 1960 bytes go to 100 through 2059; the checks below want both sides of that range
    // unchanged.
    ASSERT_TRUE(saveBinary(saved, ModelCode::M3640, path, 100));
    const QByteArray now = readAll(path);
    ASSERT_EQ(now.size(), 5000);
    EXPECT_EQ(now.left(100), old.left(100));
    EXPECT_EQ(wordAt(now, 100), 1);
    EXPECT_EQ(now.mid(100 + 1960), old.mid(100 + 1960));
    ParameterSet loaded(Family::F3640);
    ASSERT_TRUE(loadBinary(loaded, ModelCode::M3640, path, 100));
    EXPECT_TRUE(loaded == saved);
    EXPECT_FALSE(loadBinary(loaded, ModelCode::M3640, path, 0));   // 'EEEE' is no model code
    // An offset past the end of the 5000-byte file makes the load fail too.
    EXPECT_FALSE(loadBinary(loaded, ModelCode::M3640, path, 9000));

    // The two refused loads may have left messages; clearing them lets the next check expect
    // exactly one.
    host.clear();
    EXPECT_FALSE(saveBinary(saved, ModelCode::M3640, path, 6000));   // beyond the end
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("Error code %1 writing file\n%2").arg(EINVAL).arg(path)});
    // The save at 6000 is refused with EINVAL instead of filling the gap, and the file keeps its
    // size and every byte.
    EXPECT_EQ(readAll(path), now);
}
