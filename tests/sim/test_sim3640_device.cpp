// The simulator's 3640: framing of requests, the log memory laid out as the
// meter logs it, time words, the clock, the live item and its state.
#include "sim/sim3640_device.h"

#include "datalog/status_words.h"
#include "params/binary_param_file.h"
#include "common/test_env.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>
#include <bit>
#include <cstring>
#include <random>

namespace {

using namespace sim3640;

// Builds the 16-byte frame alone. Tests append the item themselves, which also lets them send one
// of the wrong length.
QByteArray frameBytes(int command, const block::FrameFields& f = {})
{
    const block::Frame fr = block::buildFrame(command, f);
    return QByteArray(reinterpret_cast<const char*>(fr.data()), block::kFrameBytes);
}

float asFloat(uint32_t w) { return std::bit_cast<float>(w); }

// Each test gets a new device at the same instant, a Friday afternoon in local time. The callbacks
// hold `this`, so a test that adds to `now` moves the meter's time with it.
class Sim3640Test : public ::testing::Test {
protected:
    Sim3640Test()
    {
        device.setTimeSource([this] { return now; });
        device.setNoteSink([this](const QString& n) { notes << n; });
    }
    double now = QDateTime(QDate(2024, 3, 15), QTime(14, 5, 17)).toSecsSinceEpoch();
    Device device;
    QStringList notes;
};

TEST_F(Sim3640Test, ScanFindsWholeRequests)
{
    const QByteArray attention = frameBytes(block::Attention);
    EXPECT_EQ(device.scan(attention.left(7)).status, sim::FrameScan::NeedMore);
    // With two requests in the buffer just the first is reported, and its length tells the caller
    // where the second begins.
    auto scan = device.scan(attention + attention);
    EXPECT_EQ(scan.status, sim::FrameScan::Complete);
    EXPECT_EQ(scan.length, 16);

    // a write waits for its item after the frame
    const QByteArray write = frameBytes(block::WriteClock);
    EXPECT_EQ(device.scan(write).status, sim::FrameScan::NeedMore);
    scan = device.scan(write + QByteArray(40, '\0'));
    EXPECT_EQ(scan.status, sim::FrameScan::Complete);
    // The clock item is ten words, so 16 + 40 = 56. A section volume is one word, which gives the
    // 20 further down.
    EXPECT_EQ(scan.length, 56);
    block::FrameFields section;
    section.extra = 1;
    EXPECT_EQ(device.scan(frameBytes(block::SectionVolume, section) + QByteArray(4, '\0')).length, 20);

    // noise and damaged frames are skipped a byte at a time
    scan = device.scan(QByteArray("\x00\x61", 2));
    EXPECT_EQ(scan.status, sim::FrameScan::Garbage);
    // Dropping one byte rather than the pair keeps the 61 hex, with which a frame begins. The
    // length of 2 is passed to QByteArray because the text starts with a zero byte.
    EXPECT_EQ(scan.length, 1);
    QByteArray bad = attention;
    // Byte 15 is the checksum, so the frame is right in length and start but fails the check.
    bad[15] = char(bad[15] + 1);
    EXPECT_EQ(device.scan(bad).status, sim::FrameScan::Garbage);
}

TEST_F(Sim3640Test, EchoesItemsAndTracksTheTransferState)
{
    const QByteArray attention = frameBytes(block::Attention);
    EXPECT_EQ(device.serve(attention), attention);
    EXPECT_FALSE(device.stoppedForTransfer());

    const QByteArray sys = device.serve(frameBytes(block::ReadSystem));
    // The reply is the request echoed and then the item, here 13 words.
    ASSERT_EQ(sys.size(), 16 + 52);
    EXPECT_EQ(sys.left(16), frameBytes(block::ReadSystem));
    // Skips the 16 bytes of the echo and then two words of the item.
    EXPECT_FLOAT_EQ(asFloat(block::getWord(reinterpret_cast<const uint8_t*>(sys.constData()) + 16 + 8)), 2.0f)
        << "RepRate as a float";
    // Reading the system item stops the meter, and it stays stopped until Resume. The attention
    // request above did not stop it.
    EXPECT_TRUE(device.stoppedForTransfer());
    EXPECT_EQ(notes, QStringList{"3640 stopped for a transfer"});

    EXPECT_TRUE(device.serve(frameBytes(block::Resume)).isEmpty()) << "no reply to resume";
    EXPECT_FALSE(device.stoppedForTransfer());
    EXPECT_EQ(notes.last(), QStringLiteral("3640 resumed normal operation"));

    // every read item has the table's length
    for (int c = block::Firmware; c <= block::ReadClock; ++c) {
        if (c == block::Resume || c == block::Run || c == block::SectionVolume || c == block::LogBlock)
            continue;
        // Used without a check, so each code left in this range needs a row in the command table.
        const auto row = block::commandRow(c);
        EXPECT_EQ(device.serve(frameBytes(c)).size(), 16 + 4 * int(row->words)) << c;
    }
    // a frame with a payload of the wrong length gets nothing
    EXPECT_TRUE(device.serve(frameBytes(block::WriteSystem) + QByteArray(8, '\0')).isEmpty());
}

TEST_F(Sim3640Test, WritesReachTheMeter)
{
    SectionParams sec = device.params().record<SectionParams>(2);
    // Gives 300 hex, bits 8 and 9, which are paths 9 and 10.
    sec.PathEnable = 0x0C00 >> 2;   // paths 9 and 10
    // The change is made in a copy, so the device can learn of it through the write command alone.
    ParameterSet copy = device.params();
    copy.put(2, sec);
    const auto img = copy.image();
    // The sections start 59 words into the image and take 144 words, 576 bytes. All of them travel
    // in one item, so the unchanged ones are sent along.
    QByteArray item(reinterpret_cast<const char*>(img.data()) + 4 * 59, 576);
    EXPECT_EQ(device.serve(frameBytes(block::WriteSections) + item), frameBytes(block::WriteSections));
    EXPECT_EQ(device.params().record<SectionParams>(2).PathEnable, 0x300);
    EXPECT_TRUE(device.measurement().pathInUse(9));
    const LiveItem live = device.measurement().liveAt(now);
    EXPECT_GT(asFloat(live[22 + 9]), 0.0f);
    // Word 19 has one valid bit per section from bit 0 up, so section 3 is bit 2.
    EXPECT_TRUE((live[19] >> 2) & 1) << "section 3 now valid";
}

TEST_F(Sim3640Test, LiveItemAgreesWithTheConfiguration)
{
    // Each section takes four words, flow first and volume second, and word 16 is the total flow.
    // Path velocities start at 22, forward travel at 92, reverse travel at 102 and their
    // difference at 112.
    const LiveItem live = device.measurement().liveAt(now);
    const SectionParams s1 = device.params().record<SectionParams>(0);
    double sum = 0;
    for (int p = 0; p < 8; ++p)
        sum += asFloat(live[22 + p]);
    EXPECT_NEAR(asFloat(live[0]), s1.PipeArea * sum / 8, 1e-3);
    EXPECT_EQ(asFloat(live[22 + 8]), 0.0f) << "path 9 is in no section";
    EXPECT_EQ(asFloat(live[4]), 0.0f) << "section 2 has no paths";
    EXPECT_FLOAT_EQ(asFloat(live[16]), asFloat(live[0]) + asFloat(live[4]) + asFloat(live[8]) + asFloat(live[12]));
    for (int p = 0; p < 8; ++p) {
        EXPECT_GT(asFloat(live[102 + p]), asFloat(live[92 + p]));
        EXPECT_NEAR(asFloat(live[112 + p]), asFloat(live[102 + p]) - asFloat(live[92 + p]), 1e-9);
    }
    EXPECT_EQ(live[18], 0u);
    // Three fields share this word: valid bits from 0, three bits of method per section from 16,
    // and full bits from 28.
    EXPECT_EQ(live[19], 1u | (uint32_t(MethodPipe) << 16) | (1u << 28))
        << "section 1 valid, measured as a pipe, and full";
    EXPECT_EQ(IntegrationMethodName(status3640::threeBits(int32_t(live[19]), status3640::sectionMethodBit(0))),
              QStringLiteral("Pipe"));
    // the volume grows, and a set volume holds at the instant it was set
    const float later = device.measurement().sectionVolume(0, now + 3600);
    EXPECT_GT(later, asFloat(live[1]));
    block::FrameFields f;
    f.extra = 0;
    QByteArray value(4, '\0');
    block::putFloat(reinterpret_cast<uint8_t*>(value.data()), 5000.0f);
    device.serve(frameBytes(block::SectionVolume, f) + value);
    // Read at the instant it was set, so no flow has been added to the 5000 yet.
    EXPECT_NEAR(device.measurement().sectionVolume(0, now), 5000.0f, 0.01f);
}

TEST_F(Sim3640Test, OpenChannelSectionsReportTheirMethod)
{
    SystemParams sys = device.params().system();
    sys.PipeOC = 1;
    device.params().put(0, sys);
    SectionParams s3 = device.params().record<SectionParams>(2);
    s3.PathEnable = 0x300;
    device.params().put(2, s3);
    // The parameters were put in directly and not through a write command, so the log is rebuilt
    // by hand to match them.
    device.rebuildLog();
    const uint32_t word = device.measurement().liveAt(now)[19];
    for (int s : {0, 2}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(status3640::threeBits(int32_t(word), status3640::sectionMethodBit(s)), MethodMultiplePath);
        EXPECT_FALSE(status3640::bit(int32_t(word), s + status3640::SectionFullBit)) << "an open channel";
    }
    // Section 2 still has no paths, so its method bits stay 0 although the open-channel setting
    // applies to the whole meter.
    EXPECT_EQ(status3640::threeBits(int32_t(word), status3640::sectionMethodBit(1)), 0) << "a section without paths";
}

TEST(Sim3640TimeWords, DecodeAndEncode)
{
    // From the top bit down: 7 bits of year (24), 4 of month (3), 5 of day (15), 5 of hour (14), 6
    // of minute (5), 4 of tens of seconds (1) and the afternoon flag. In 24-hour form the flag
    // stays clear even at 14:05.
    const LogTime t = decodeLogTime(0x306F70A2u);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 15);
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.hour, 14);
    EXPECT_EQ(t.minute, 5);
    EXPECT_EQ(t.second, 10);
    EXPECT_FALSE(t.afternoon);
    EXPECT_EQ(encodeLogTime(t), 0x306F70A2u);

    // The same instant on a twelve-hour clock: the hour field holds 2 and the lowest bit is set.
    const LogTime pm = decodeLogTime(0x306F10A3u);
    EXPECT_EQ(pm.hour, 2);
    EXPECT_TRUE(pm.afternoon);
    EXPECT_EQ(encodeLogTime(pm), 0x306F10A3u);

    const double instant = QDateTime(QDate(2024, 3, 15), QTime(14, 5, 17)).toSecsSinceEpoch();
    // The 17 seconds become 10, as the word has room for tens only. A logged time can thus lie up
    // to 9 seconds before the real one.
    EXPECT_EQ(encodeLogTime(logTimeOf(instant, false)), 0x306F70A2u);
    EXPECT_EQ(encodeLogTime(logTimeOf(instant, true)), 0x306F10A3u);
    EXPECT_EQ(decodeLogTime(encodeLogTime(logTimeOf(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))
                                                        .toSecsSinceEpoch(), false))).year, 1999);
}

TEST(Sim3640TimeWords, TwelveHourConversions)
{
    struct Case {
        int hour24, hour12;
        bool pm;
    };
    // The edges are midnight and noon: hour 0 is 12 AM and hour 12 is 12 PM, so both show as 12
    // and the flag tells them apart.
    const Case cases[] = {{0, 12, false}, {1, 1, false}, {11, 11, false}, {12, 12, true}, {13, 1, true}, {23, 11, true}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected flag, so a conversion that left it untouched
        // would fail.
        bool pm = !c.pm;
        EXPECT_EQ(toTwelveHour(c.hour24, pm), c.hour12) << c.hour24;
        EXPECT_EQ(pm, c.pm) << c.hour24;
        EXPECT_EQ(fromTwelveHour(c.hour12, c.pm), c.hour24) << c.hour24;
    }
}

TEST_F(Sim3640Test, LoggedRecordsFollowTheSettings)
{
    DatalogParams d = device.params().record<DatalogParams>();
    d.MainLogStatus = 1;
    d.MainSectionEnable = 0b11 | (1 << 4) | (1 << 13);   // sections 1-2, paths 1 and 10
    d.MainParameterEnable = (1 << 0) | (1 << 2) | (1 << 4) | (1 << 6) | (1 << 12) | (1 << 15);
    d.MainInterval = 600;
    // The layout fixes both the order and the number of values in a record. The settings above
    // enable 19, and the record, the stored file and the indexes below all follow from it.
    const LogLayout layout = mainLayout(d);
    // time, 3 status, (flow + volume) x 2 sections, total flow,
    // (velocity + 2 travel) x 2 paths, 4 level bits
    EXPECT_EQ(layout.valuesPerRecord(), 1 + 3 + 4 + 1 + 6 + 4);

    const double t = now;
    const auto rec = buildRecord(layout, device.measurement(), t, false);
    ASSERT_EQ(static_cast<int>(rec.size()), layout.valuesPerRecord());
    const LiveItem live = device.measurement().liveAt(t);
    EXPECT_EQ(rec[0], encodeLogTime(logTimeOf(t, false)));
    EXPECT_EQ(rec[1], live[18]);
    EXPECT_EQ(rec[2], live[19]);
    EXPECT_EQ(rec[3], live[20]);
    EXPECT_EQ(rec[4], live[0]);       // section 1 flow
    EXPECT_EQ(rec[5], live[1]);       // section 1 volume
    EXPECT_EQ(rec[6], live[4]);       // section 2 flow
    EXPECT_EQ(rec[7], live[5]);
    EXPECT_EQ(rec[8], live[16]);      // total flow
    EXPECT_EQ(rec[9], live[22]);      // path 1 velocity
    EXPECT_EQ(rec[10], live[92]);     // path 1 travel forward
    EXPECT_EQ(rec[11], live[102]);    // and reverse
    EXPECT_EQ(rec[12], live[22 + 9]); // path 10 velocity
    // The four level bits take places 15 to 18, behind the two travel times of path 10 at 13 and
    // 14.
    EXPECT_EQ(rec[15], std::bit_cast<uint32_t>(0.0f)) << "level bits as singles";

    // writing the settings starts a new log in that layout
    QByteArray item(88, '\0');
    std::memcpy(item.data(), &d, 88);
    device.serve(frameBytes(block::WriteDatalog) + item);
    // File 1 is the main log and file 0 the temporary one. It is looked up after the write,
    // because the write replaces the log.
    const auto& main = device.logMemory().file(1);
    const size_t n = static_cast<size_t>(layout.valuesPerRecord());
    ASSERT_EQ(main.size() % n, 0u);
    // 259200 seconds at 600 apart make 432 records.
    EXPECT_EQ(main.size() / n, 3u * 86400 / 600) << "three days at ten minutes";
    const LogTime last = decodeLogTime(main[main.size() - n]);
    EXPECT_EQ(last.hour, 14);
    // The time is 14:05:17, and the last whole ten minutes before it is 14:00. The record before
    // that falls at 13:50.
    EXPECT_EQ(last.minute, 0) << "records fall on whole intervals";
    const LogTime prev = decodeLogTime(main[main.size() - 2 * n]);
    EXPECT_EQ(prev.hour * 60 + prev.minute + 10, 14 * 60);
}

TEST_F(Sim3640Test, LogBlocksAndSubBlocksAddressTheFile)
{
    // the default main file: N = 5, blocks of 16,380 words; temporary 4,095
    EXPECT_EQ(device.logMemory().blockLength(1), 16380);
    EXPECT_EQ(device.logMemory().blockLength(0), 4095);
    const auto& main = device.logMemory().file(1);
    ASSERT_GE(main.size(), 600u);

    block::FrameFields f;
    f.selector = 1;
    f.extra = 0;
    f.count = 600;
    f.subWords = 88;
    // Sub-blocks start every 256 words, so index 2 begins at 512, and its 88 words reach exactly
    // to the 600 requested.
    f.subIndex = 2;
    const QByteArray sub = device.serve(frameBytes(block::LogBlock, f));
    // A sub-block carries two more bytes behind its data; the whole block further down does not.
    ASSERT_EQ(sub.size(), 16 + 4 * 88 + 2);
    EXPECT_EQ(block::getWord(reinterpret_cast<const uint8_t*>(sub.constData()) + 16), main[512]);

    // A sub-block size of 0 asks for the block in one piece.
    f.subWords = 0;
    f.subIndex = 0;
    const QByteArray whole = device.serve(frameBytes(block::LogBlock, f));
    ASSERT_EQ(whole.size(), 16 + 4 * 600);
    EXPECT_EQ(whole.mid(16 + 4 * 512, 4 * 88), sub.mid(16, 4 * 88));

    // requests outside what a sub-block or the receive side can hold get nothing
    f.subWords = 300;
    // 300 words would run into the next sub-block, which starts 256 words on.
    EXPECT_TRUE(device.serve(frameBytes(block::LogBlock, f)).isEmpty());
    f.subWords = 100;
    f.subIndex = 2;   // 512 + 100 > 600
    EXPECT_TRUE(device.serve(frameBytes(block::LogBlock, f)).isEmpty());
    f.subWords = 0;
    f.count = 0xFFFF;
    // 65535 words are 262140 bytes, far more than the 65600 the receiving side can hold.
    EXPECT_TRUE(device.serve(frameBytes(block::LogBlock, f)).isEmpty());

    // past the end of what is stored reads zeros
    f.count = 10;
    f.extra = 200;
    const QByteArray beyond = device.serve(frameBytes(block::LogBlock, f));
    ASSERT_EQ(beyond.size(), 16 + 40);
    EXPECT_EQ(beyond.mid(16), QByteArray(40, '\0'));

    const QByteArray dir = device.serve(frameBytes(block::LogDirectory));
    ASSERT_EQ(dir.size(), 16 + 76);
    EXPECT_EQ(dir[14], 1);
    // The checksum has to fit the header as sent, byte 14 included.
    EXPECT_TRUE(block::checksumValid(std::span(reinterpret_cast<const uint8_t*>(dir.constData()), 16)));
    // The directory opens with the size of the main file, counted in words and not in bytes or
    // records.
    EXPECT_EQ(block::getWord(reinterpret_cast<const uint8_t*>(dir.constData()) + 16), main.size());
}

TEST_F(Sim3640Test, ClockRunsAndTakesTwelveHourSettings)
{
    // Words used here: 2 minute, 3 hour, 4 weekday, 5 day, 6 month, 7 two-digit year, 8
    // twelve-hour mode and 9 afternoon.
    auto w = device.clock().read(now);
    EXPECT_EQ(w[3], 14);
    EXPECT_EQ(w[5], 15);
    EXPECT_EQ(w[6], 3);
    EXPECT_EQ(w[7], 24);
    EXPECT_EQ(w[4], 5) << "a Friday";

    std::array<int32_t, 10> set{0, 0, 30, 12, 0, 1, 1, 99, 1, 0};   // 12:30 AM, 1 Jan 1999
    QByteArray item(40, '\0');
    std::memcpy(item.data(), set.data(), 40);
    device.serve(frameBytes(block::WriteClock) + item);
    now += 60;
    w = device.clock().read(now);
    // Half past midnight reads as 12 with the afternoon word at 0, since the setting also switched
    // the clock to twelve-hour form.
    EXPECT_EQ(w[3], 12);
    EXPECT_EQ(w[9], 0);
    EXPECT_EQ(w[2], 31);
    EXPECT_EQ(w[7], 99);
    EXPECT_EQ(w[8], 1);

    // an impossible date leaves the clock alone
    std::array<int32_t, 10> bad{0, 0, 0, 10, 0, 31, 2, 24, 0, 0};
    std::memcpy(item.data(), bad.data(), 40);
    device.serve(frameBytes(block::WriteClock) + item);
    EXPECT_EQ(device.clock().read(now)[7], 99);
}

TEST_F(Sim3640Test, WaveformsOfThePathAndZoom)
{
    const auto one = waveform(device.params(), device.measurement(), now, 1, 0);
    const auto four = waveform(device.params(), device.measurement(), now, 4, 0);
    // Counts the samples of one 500-point trace that lie more than 30 from the middle, 127.5,
    // which means inside the burst. The forward trace starts at 0 and the reverse one at 500.
    auto loud = [](const std::array<float, 1000>& w, int from) {
        int n = 0;
        for (int i = from; i < from + 500; ++i)
            n += std::abs(w[static_cast<size_t>(i)] - 127.5f) > 30;
        return n;
    };
    EXPECT_GT(loud(one, 0), 0);
    EXPECT_GT(loud(one, 500), 0) << "the reverse trace";
    EXPECT_GT(loud(one, 0), 2 * loud(four, 0)) << "a wider sample spacing squeezes the burst";
    const auto env = waveform(device.params(), device.measurement(), now, 1, 1);
    for (int i = 0; i < 1000; ++i)
        ASSERT_GE(env[static_cast<size_t>(i)], 0.0f);
}

TEST_F(Sim3640Test, FaultHooksDamageTheEcho)
{
    QByteArray reply = device.serve(frameBytes(block::ReadClock));
    QByteArray bad = reply;
    device.corruptCheck(bad);
    // The damage is confined to the checksum byte; the item behind the header arrives intact.
    EXPECT_NE(bad[15], reply[15]);
    EXPECT_EQ(bad.mid(16), reply.mid(16));
    QByteArray other = reply;
    device.misaddress(other);
    EXPECT_NE(other[15], reply[15]);
    // The header is sealed again after the change, so a checksum test alone cannot reveal the
    // wrong echo; it has to be compared with the request.
    EXPECT_TRUE(block::checksumValid(std::span(reinterpret_cast<const uint8_t*>(other.constData()), 16)));
    // This protocol has no exception reply, so the hook gives nothing to send.
    EXPECT_TRUE(device.exceptionReply(frameBytes(block::ReadClock)).isEmpty());
}

TEST(Sim3640State, LoadsOnly3640ParameterFiles)
{
    const QString dir = testenv::freshDir();
    ParameterSet set(Family::F3640);
    set.applyDefaults();
    PathParams p = set.record<PathParams>(3);
    p.Length = 42.0f;
    set.put(3, p);
    ASSERT_TRUE(saveBinary(set, ModelCode::M3640, dir + "/meter.acd"));
    Device device;
    QString error;
    ASSERT_TRUE(device.loadStateFile(dir + "/meter.acd", &error)) << error.toStdString();
    // The value differs from what was set up in a new device, so it must have come from the file.
    EXPECT_FLOAT_EQ(device.params().record<PathParams>(3).Length, 42.0f);

    ParameterSet other(Family::F2930);
    ASSERT_TRUE(saveBinary(other, ModelCode::M2930, dir + "/other.acd"));
    EXPECT_FALSE(device.loadStateFile(dir + "/other.acd", &error));
    // The message has to name the reason, since a missing file is refused as well.
    EXPECT_TRUE(error.contains("not a 3640")) << error.toStdString();
    EXPECT_FALSE(device.loadStateFile(dir + "/missing.acd", &error));
}

} // namespace

namespace {

// Frames with a good header and checksum but any field values: the meter
// answers within the bounds of its items or not at all.
TEST(Sim3640Robustness, AnyFieldValuesStayWithinBounds)
{
    Device device;
    device.setTimeSource([] { return 1.7e9; });
    std::mt19937 rng(20240315);
    std::uniform_int_distribution<int> byte(0, 255);
    const uint8_t letters[] = {'f', 'e', 'r', 'c', 'a'};
    // Values for the command byte at 6. Picking from a list gets far more frames past the command
    // check than random bytes would.
    const uint8_t codes[] = {0, 'V', 'W', 'L', 'B', 'R', 'I', 'F', 'S', 1, 2, 4, 5, 9, 0x41, 3};
    int answered = 0;
    for (int i = 0; i < 20000; ++i) {
        block::Frame f{};
        f[0] = 0x61;
        f[1] = f[2] = f[3] = 1;
        for (int b = 4; b < 15; ++b)
            f[b] = static_cast<uint8_t>(byte(rng));
        // Random bytes are narrowed to 0 or 1 here, and byte 7 is forced to a plausible value
        // about half the time, so that many frames are answered while others stay wrong.
        f[4] &= 1;
        f[5] &= 1;
        f[6] = codes[byte(rng) % std::size(codes)];
        if (byte(rng) & 1)
            f[7] = f[6] == 3 ? 1 : 0;
        f[12] = letters[byte(rng) % std::size(letters)];
        // Must come after the last change to the frame, or the checksum would no longer fit and
        // scan() would reject it.
        block::seal(f);
        QByteArray request(reinterpret_cast<const char*>(f.data()), 16);
        // The filler is longer than the largest item, so a request that carries data is complete
        // at once and its length shows how much it takes.
        const auto scan = device.scan(request + QByteArray(4096, '\x5A'));
        if (scan.status != sim::FrameScan::Complete)
            continue;
        ASSERT_LE(scan.length, 16 + 4 * 144) << "no request carries more than the largest item";
        // Adds exactly as many item bytes as scan() asked for, because serve() gives no answer to
        // an item of the wrong length.
        request += QByteArray(scan.length - 16, static_cast<char>(byte(rng)));
        const QByteArray reply = device.serve(request);
        ASSERT_LE(reply.size(), 65600) << "fits the program's receive buffer";
        if (!reply.isEmpty()) {
            ++answered;
            ASSERT_GE(reply.size(), 16);
        }
    }
    // Without this the loop would also pass if the meter refused everything.
    EXPECT_GT(answered, 1000);
    // still a working meter afterwards
    const QByteArray attention(reinterpret_cast<const char*>(block::buildFrame(block::Attention).data()), 16);
    EXPECT_EQ(device.serve(attention), attention);
}

} // namespace
