// Writes the seed corpus: one folder per fuzz target, each seed made by the
// project's own writers (parameter files, frames, time stamps, records), laid
// out the way the target's FuzzedDataProvider takes its input apart.
//
//   fuzz_seeds <folder>
#include "fuzz_support.h"

#include "datalog/bin_record.h"
#include "datalog/logger_settings.h"
#include "datalog/time_stamp.h"
#include "live/scope_trace.h"
#include "meter/block_protocol.h"
#include "meter/modbus_frame.h"
#include "params/audit_log.h"
#include "params/binary_param_file.h"
#include "params/text_param_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

// FuzzedDataProvider takes byte runs from the front and integers from the
// back, most significant byte first; this builds inputs in the same terms.
class Seed {
public:
    // Calls to bytes() and integer() may be mixed freely, since they fill different ends; only the
    // order among the byte runs and the order among the integers count.
    Seed& bytes(const QByteArray& b) { m_front += b; return *this; }
    // An integer of a range that needs `width` bytes.
    Seed& integer(uint64_t value, int width = 1)
    {
        // 600 in two bytes is appended as 02 58 and reversed by build(), so the input ends in 58
        // 02 and the provider, reading from the end, gets 02 and then 58. The width must be the
        // number of bytes the reader's range takes, or all later integers shift. For a range the
        // value is the distance from its lower end.
        for (int i = width - 1; i >= 0; --i)
            m_back.append(char((value >> (8 * i)) & 0xFF));
        return *this;
    }
    // A random-length string: ends at a backslash followed by another byte.
    Seed& text(const QByteArray& t)
    {
        QByteArray escaped = t;
        // A backslash in the text is doubled, which the provider reads as one; a single one before
        // another byte would end the string there. C:\Data becomes C:\\Data and then the end mark
        // \x.
        escaped.replace("\\", "\\\\");
        // The text must be shorter than the reader's limit. At the limit the provider stops by
        // itself, and the mark would be left over as the start of the next field.
        m_front += escaped + "\\x";
        return *this;
    }
    QByteArray build() const
    {
        // Works on a copy, so the seed stays as it was and can be extended and built again.
        QByteArray back = m_back;
        std::reverse(back.begin(), back.end());
        return m_front + back;
    }

private:
    QByteArray m_front, m_back;
};

// Writes each seed to the folder of its target. One counter runs across all the targets, so the
// numbers within a folder can have gaps but no file of a run overwrites another.
class Corpus {
public:
    explicit Corpus(const QString& root) : m_root(root) {}
    void add(const char* target, const QByteArray& bytes)
    {
        const QString dir = m_root + QLatin1Char('/') + QLatin1String(target);
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/seed-%1").arg(m_count++, 3, 10, QLatin1Char('0'));
        // A failed write is reported and the run goes on; its number is used up all the same.
        if (!fuzz::writeFile(path, bytes))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }

private:
    QString m_root;
    int m_count = 0;
};

const ModelCode kModels[] = {ModelCode::M3640, ModelCode::M2930, ModelCode::M2930Plus};

// Gives an empty array when the file cannot be opened.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void paramSeeds(Corpus& corpus)
{
    for (ModelCode m : kModels) {
        ParameterSet set = ParameterSet::forModel(m);
        set.applyDefaults();
        const char selector = char(int(m) - 1);
        corpus.add("fuzz_text_param_file", QByteArray(1, selector) + textFileContent(set, m));
        const QString path = fuzz::scratchPath(QStringLiteral("seed.acd"));
        // The binary writer works on a path, so the image goes through a scratch file, which each
        // model reuses. If the save fails, the model still has its text seed but no binary one.
        if (saveBinary(set, m, path)) {
            const QByteArray image = fileBytes(path);
            corpus.add("fuzz_binary_param_file", QByteArray(1, selector) + image);
            if (m == ModelCode::M3640) {
                // a state file, then an attention frame
                const block::Frame f = block::buildFrame(block::Attention);
                // The image and the frame lie back to back at the front, and the image size goes
                // along as an integer. Two bytes hold sizes up to 65535; integer() drops any
                // higher bits.
                corpus.add("fuzz_sim3640_device", Seed()
                                                      .bytes(image)
                                                      .bytes(QByteArray(reinterpret_cast<const char*>(f.data()), f.size()))
                                                      .integer(1)
                                                      .integer(image.size(), 2)
                                                      .integer(0)
                                                      .integer(0xFFFF, 2)
                                                      .build());
            }
        }
    }
    // Made by hand for what a writer would not produce: a unit after a number, a value beyond the
    // range of a float, a comment line, and the section named again in lower case.
    corpus.add("fuzz_text_param_file", QByteArray("\x01[System]\r\nPortNumber=3 mm\r\nRepRate=1e39\r\n;x\r\n[system]\r\n"));
}

void auditSeeds(Corpus& corpus)
{
    AuditRecord r;
    // A fixed time in UTC instead of the clock, so the record does not change with the day or the
    // time zone.
    r.time = QDateTime::fromSecsSinceEpoch(1799000000, Qt::UTC);
    r.user = QStringLiteral("ops");
    r.family = QStringLiteral("2930+");
    r.link = QStringLiteral("TCP 10.0.0.7:502");
    r.meterId = 1;
    r.operation = QStringLiteral("Transmit parameters");
    r.changes = {{QStringLiteral("Section 1.PipeArea"), QStringLiteral("2.500000"), QStringLiteral("3.000000")}};
    r.result = QStringLiteral("ok");
    const QByteArray line = AuditLine(r);
    corpus.add("fuzz_audit_log", line + line);
    // One whole line and then half of one, as a log looks when its last write was cut short.
    corpus.add("fuzz_audit_log", line + line.left(line.size() / 2));
    // A line break, quotes, a comma and an equals sign in the name put the writer's escaping to
    // work.
    r.user = QStringLiteral("a\n\"b\",=c");
    r.compared = false;
    r.changes.clear();
    // After the good line come one that is not JSON and one that is JSON but an array.
    corpus.add("fuzz_audit_log", AuditLine(r) + "not json\r\n[1]\n");
}

void iniSeeds(Corpus& corpus)
{
    // Starts with a UTF-8 byte order mark, has a number with a unit and a quoted value with outer
    // blanks, and repeats a section and its key in lower case.
    const QByteArray file = "\xEF\xBB\xBF; settings\r\n[Application\\Frame]\r\nLeft=12 px\r\nTitle=\"  a\\tb \"\r\n"
                            "[RegisterProtocol]\r\nPrivilegedKey=PL32\r\n[registerprotocol]\r\nprivilegedkey=XXXX\r\n";
    const QByteArray values[] = {"C:\\Data\\x", "  blanks  ", "\"quoted", "line\nbreak", "3.25", "nan"};
    // Cycles through the string, integer and float Set of the target. The order of the values
    // matters: "nan" is the sixth, 5 % 3 is 2, and so it reaches the float Set and its NaN
    // comparison.
    int action = 0;
    for (const QByteArray& v : values) {
        // Follows the order of the target's reads: group, key and value, then the buffer size and
        // the action from the back. The file content comes after the texts because the target
        // takes it as the rest.
        corpus.add("fuzz_inistore", Seed()
                                        .text("Application\\Frame")
                                        .text("Left")
                                        .text(v)
                                        .integer(40)
                                        .integer(action++ % 3)
                                        .bytes(file)
                                        .build());
    }
}

void linkSeeds(Corpus& corpus)
{
    // The count says 3, but only two connections follow.
    const QByteArray book = "[Connections\\Connection]\r\ncount=3\r\n[Connections\\C-1]\r\nnam=Dam 4\r\n"
                            "phone=1 (555) 010-2030\r\nparfile=\r\n[Connections\\C-2]\r\nnam=Weir\r\nphone=\r\n";
    // Plain and decorated phone numbers, then network addresses: a normal one, one with blanks
    // around its parts, and one whose first part is above 255.
    for (const char* text : {"555-0100", "9,,555 0100W*70#", "192.168.1.20", " 10 . 0 . 0 . 1 ", "256.1.1.1"})
        corpus.add("fuzz_connection_book", Seed().text(text).bytes(book).build());
    // The first section has the identifier that the target replaces. The others differ only in
    // case, use bare line feeds, and hold a value with an equals sign in it.
    corpus.add("fuzz_plotix_registry", "[{6C2D1B9A-0000-4000-8000-00000000F022}]\r\nLibrary=/usr/lib/libplotix.so\r\n"
                                       "[Other]\nA=1\nB=x=y\n;note\n[other]\nC=2\n");
}

void modbusSeeds(Corpus& corpus)
{
    using namespace modbus;
    const QByteArray words = ValuesToRegisters("\x01\x02\x03\x04\x05\x06\x07\x08", 2);
    // Count and data must stay in step in the two writes: 4 goes with `words` twice, 2 with
    // `words` once. The last entry gives its length because its zero byte would otherwise end the
    // string.
    const QByteArray pdus[] = {
        ReadRequestPdu(ReadHolding, 0, 10),
        ReadRequestPdu(ReadInput, 1000, 125),
        WriteRequestPdu(WriteMultiple, 20, 4, words + words),
        WriteRequestPdu(BlockWrite, 100, 2, words),
        PrivilegedRequestPdu(DspTransfer, kDefaultPrivilegedKey),
        QByteArray("\x07\x00", 2),
    };
    uint16_t transaction = 1;
    for (const QByteArray& pdu : pdus) {
        // The leading byte is the target's mode: 0 checks an RTU request, 1 a TCP one.
        corpus.add("fuzz_modbus_frame", QByteArray(1, 0) + RtuFrame(1, pdu));
        corpus.add("fuzz_modbus_frame", QByteArray(1, 1) + TcpFrame(transaction++, 1, pdu));
        // the simulator gets the same requests, serial and TCP, 2930 and 2930+
        for (uint8_t setup : {0, 1, 2, 3}) {
            const QByteArray frame = (setup & 2) ? TcpFrame(transaction, 1, pdu) : RtuFrame(1, pdu);
            // The same frame twice in a row, so that a second request follows directly on the
            // first.
            corpus.add("fuzz_sim2930_device", Seed().bytes(frame + frame).integer(setup).integer(0).integer(0xFFFF, 2).build());
        }
    }
    // replies: framing, slave, function (a free one, then the pick), transaction, words
    const QByteArray replies[] = {
        RtuFrame(1, ReadReplyPdu(ReadHolding, words)),
        RtuFrame(1, ExceptionPdu(ReadHolding, IllegalDataAddress)),
        RtuFrame(1, WriteReplyPdu(WriteMultiple, 20, 4)),
    };
    // Mode 2 checks replies. The integers read as RTU, slave 1, an unused function 0, pick 0
    // (function 3), transaction 0 and 2 words, so 8 data bytes are expected.
    for (const QByteArray& r : replies)
        corpus.add("fuzz_modbus_frame", Seed().bytes(QByteArray(1, 2) + r).integer(0).integer(1).integer(0).integer(0).integer(0, 2).integer(2).build());
    // the program's side: replies with the request's header and a good CRC
    for (uint8_t setup : {0, 1, 2}) {
        Seed seed;
        seed.integer(setup);
        for (const QByteArray& r : replies)
            seed.integer(3).integer(r.size(), 2).bytes(r).integer(0);
        corpus.add("fuzz_meter_replies", seed.build());
    }
    // The TCP counterpart: pick 1 is function 4, and transaction 5 and slave 1 match the frame.
    corpus.add("fuzz_modbus_frame", Seed().bytes(QByteArray(1, 2) + TcpFrame(5, 1, ReadReplyPdu(ReadInput, words)))
                                        .integer(1).integer(1).integer(0).integer(1).integer(5, 2).integer(2).build());
}

void blockSeeds(Corpus& corpus)
{
    QByteArray session;
    for (int c = block::kFirstCommand; c <= block::kLastCommand; ++c) {
        block::FrameFields fields;
        // Only the log block command gets field values of its own; the others are framed with the
        // fields as constructed.
        if (c == block::LogBlock) {
            fields.extra = 0;
            fields.count = 600;
            fields.subWords = 256;
            fields.subIndex = 1;
            fields.selector = 1;
        }
        const block::Frame f = block::buildFrame(c, fields);
        const QByteArray frame(reinterpret_cast<const char*>(f.data()), f.size());
        corpus.add("fuzz_block_protocol", frame);
        const auto row = block::commandRow(c);
        session += frame;
        // The data of these write commands follows the frame in the session, four bytes per word,
        // so a command of 10 words adds 40 bytes before the next frame.
        if (row && row->write && (c == block::SectionVolume || c > block::ReadClock))
            session += QByteArray(int(4 * row->words), '\x01');
        // Checked after a frame and its data are both in, so a split never parts the two. A
        // session can therefore run somewhat over 2000 bytes.
        if (session.size() > 2000) {
            corpus.add("fuzz_sim3640_device", Seed().bytes(session).integer(0).integer(0).integer(0xFFFF, 2).build());
            session.clear();
        }
    }
    // What is left after the last split still makes a seed.
    if (!session.isEmpty())
        corpus.add("fuzz_sim3640_device", Seed().bytes(session).integer(2).integer(0).integer(0xFFFF, 2).build());
}

// Records of the same layout laid end to end. They differ in the top byte of the second word,
// which holds the index and so suits counts up to 256, and in the floats.
QByteArray binRecords(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        QByteArray r(BinRecordBytes, '\0');
        uint8_t* p = reinterpret_cast<uint8_t*>(r.data());
        block::putWord(p, uint32_t(24) | (3u << 16) | (15u << 24));
        block::putWord(p + 4, (12u << 8) | (30u << 16) | (uint32_t(i) << 24));
        // The floats start after the two words at offset 8. Record 0 has 1.0 there and 1.5 at
        // offset 12; record 1 has 2.0 and 2.5. The bound keeps the last float inside the record.
        for (int k = 8; k + 4 <= BinRecordBytes; k += 4)
            block::putFloat(p + k, float(k) / 8.0f + float(i));
        out += r;
    }
    return out;
}

void datalogSeeds(Corpus& corpus)
{
    const QDateTime when(QDate(2024, 3, 15), QTime(13, 5, 9));
    const QByteArray stamps[] = {
        LiveTimeStamp(when).toLatin1(),
        FieldTimeStamp(3, 15, 2024, 1, 5, 9, " PM").toLatin1(),
        FieldTimeStamp(12, 31, 1999, 23, 59, 59).toLatin1(),
    };
    for (const QByteArray& s : stamps)
        corpus.add("fuzz_datalog_fields", s + ",1.500000,-2.25e3,,x,7\r\n");
    QByteArray series;
    // Each stamp gives two lines, with different column counts and different line ends.
    for (const QByteArray& s : stamps)
        series += s + ",1.500000,-2.25e3,,x,7\r\n" + s + ",12.345678,1\n";
    // The tail is malformed on purpose: a line without a comma, one with an empty stamp, and one
    // at hour 25 that has no line end.
    corpus.add("fuzz_series_stream", series + "no comma\n,1,2\n03/15/24 25:00:00,1");
    corpus.add("fuzz_series_stream", binRecords(2));
    corpus.add("fuzz_datalog_fields", binRecords(1));

    // CSV and legacy sets of both families: three lines per series file
    const QByteArray lines = stamps[0] + ",1.500000,2.000000,3,4,5,6,7,8,9,10\r\n" + stamps[0]
                             + ",0.1,0.2\r\n" + stamps[0] + ",-1,,x\n";
    for (uint8_t setup : {0, 1, 2, 3}) {
        Seed seed;
        seed.integer(setup);
        // The count must equal the number of files the target lists for the layout, 10 for setups
        // 0 and 1 and 6 for 2 and 3, since each file takes one length and one run of bytes.
        for (int f = 0; f < (setup >= 2 ? 6 : 10); ++f)
            seed.integer(lines.size(), 2).bytes(lines);
        corpus.add("fuzz_datalog_files", seed.build());
    }
    const QByteArray bin = binRecords(3);
    // Setup 5 is binary 101: family F2930, kind 2 (binary), and no pipe or link. The later
    // integers are distances from the lower end of their range: 8 in one from -8 means 0, and 0 in
    // one from -1000 means -1000.
    corpus.add("fuzz_datalog_files", Seed().integer(5).integer(bin.size(), 2).bytes(bin).integer(8).integer(0, 2).integer(3).build());
}

// Waveform files: a trace in the save format, the same numbers one per line.
void scopeSeeds(Corpus& corpus)
{
    std::array<float, kScopeWaveformValues> adc{};
    QByteArray dat;
    for (int i = 0; i < kScopeWaveformValues; ++i) {
        // Steps of 37 modulo 256 stay within 0 to 255 and meet each value once in 256 samples;
        // sample 7 is 259 - 256 = 3.
        adc[size_t(i)] = float((i * 37) % 256);
        dat += QByteArray::number(adc[size_t(i)]) + (i % 2 ? "\r\n" : "\n");
    }
    ScopeTrace t = ScopeSweepTrace(adc, 0.1, ScopeSweepWindow(0.1, 4.369e-3f, 4.381e-3f));
    t.readouts = {1.5, 4800.25, 12.5, 101, 30.5, 4369, 4381, 12, 4370, 4382};
    corpus.add("fuzz_scope_trace", QByteArray(1, '\0') + ScopeTraceText(t));
    // The first byte tells the target the format: 1 for the single column, 0 for the save format.
    corpus.add("fuzz_scope_trace", QByteArray(1, '\1') + dat);
}

// A 3640 logger of 50 records (status and section 1 flow) and a 2930 log.
void logSeeds(Corpus& corpus)
{
    for (bool single : {false, true}) {
        DatalogParams d{};
        d.TempMain = 1;
        LogFileSettings f;
        f.logStatus = true;
        f.minutes = 15;
        f.variables = 1;
        f.channels = 1;
        StoreFileSettings(d, LogFile::Main, f);
        QByteArray memory;
        const QDateTime start(QDate(2024, 3, 15), QTime(6, 0));
        for (int r = 0; r < 50; ++r) {
            // 900 seconds match the 15 minutes in the settings. The 50 records run from 6:00 to
            // 18:15, so the date stays the same.
            const QDateTime t = start.addSecs(900 * r);
            // Minute, hour, day, month and two-digit year are packed from bit 5 upwards. The first
            // record, 6:00 on 15 March 2024, gives 0x306F3000.
            const uint32_t words[5] = {uint32_t(t.time().minute()) << 5 | uint32_t(t.time().hour()) << 11 |
                                           uint32_t(t.date().day()) << 16 | uint32_t(t.date().month()) << 21 |
                                           uint32_t(t.date().year() % 100) << 25,
                                       0, 1, 0, 0x42C80000u};
            memory.append(reinterpret_cast<const char*>(words), sizeof words);
        }
        const QByteArray bin = binRecords(3);
        // The target copies the settings in as raw bytes, so they go first, as they lie in memory.
        // 250 is 50 records of 5 words. The memory size takes three bytes because the target's
        // range goes up to 65536, one more than two bytes can hold.
        corpus.add("fuzz_datalog_logs", Seed()
                                            .bytes(QByteArray(reinterpret_cast<const char*>(&d), sizeof d))
                                            .integer(250, 4)
                                            .integer(0, 4)
                                            .integer(single ? 1 : 0)
                                            .integer(uint64_t(memory.size()), 3)
                                            .bytes(memory)
                                            .integer(1)
                                            .integer(0x80000021u, 4)   // INT32_MIN + raw: 0x21
                                            .integer(0x80000041u, 4)
                                            .integer(1)
                                            .integer(0)
                                            .bytes(bin)
                                            .build());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    // Done before any seed is made, since the parameter seeds already need a scratch path.
    if (!fuzz::init())
        return 1;
    Corpus corpus(QString::fromLocal8Bit(argv[1]));
    // The order of these calls sets the file numbers. A seed added early renumbers the later ones,
    // and a folder filled before keeps its old files beside the new.
    paramSeeds(corpus);
    iniSeeds(corpus);
    auditSeeds(corpus);
    linkSeeds(corpus);
    modbusSeeds(corpus);
    blockSeeds(corpus);
    logSeeds(corpus);
    datalogSeeds(corpus);
    scopeSeeds(corpus);
    return 0;
}
