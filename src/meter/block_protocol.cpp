/*
 * Builds, seals and decodes the fixed-size command frames of a meter protocol and runs its
 * exchanges over a CComm link. A command number selects a table row, from which the constructor
 * makes one stored frame per command; prepare() patches and reseals that frame before it is sent.
 * An exchange other than Attention itself or ResumeMeter first calls Attention, then sends its
 * frame and waits for the meter to echo it, with data following the echo on reads. Patched fields
 * stay in the stored frame for later requests, and m_nextSend, shared by the spaced sends, keeps
 * those apart. Received data reach the caller's buffer only once a whole reply, or a whole
 * sub-block, has arrived.
 */
#include "meter/block_protocol.h"

#include "link/comm.h"
#include "platform/host.h"
#include "platform/progress.h"
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include <algorithm>
#include <cstring>

namespace block {
namespace {

// Rows must stand in command-number order, because commandRow() finds them by position; the
// command field serves the reverse lookup in decodeFrame(). A words value of 0 on LogBlock is
// filled in per request through the count field.
struct TableRow {
    int command;
    bool read;
    bool write;
    uint16_t itemCode;
    uint32_t words;
    uint8_t letter;
};

// Numbers 1 to 18; 19 to 27 are rows 10 to 18 with the write flag.
constexpr TableRow kTable[] = {
    {Attention, false, false, 0x0000, 0, kLetterAttention},
    {Firmware, true, false, 'V', 1, kLetterRead},
    {Resume, false, false, 0x0000, 0, kLetterResume},
    {Waveform, true, false, 'W', 1000, kLetterRead},
    {LogDirectory, true, false, 'L', 19, kLetterRead},
    {LogBlock, true, false, 'B', 0, kLetterRead},
    {Run, false, false, 'R', 0, kLetterRun},
    {SectionVolume, false, true, 'I', 1, kLetterItem},
    {LiveItem, true, false, 'F', 130, kLetterRead},
    {ReadFlowMeterId, true, false, 'S', 11, kLetterRead},
    {ReadSystem, true, false, 0x0000, 13, kLetterItem},
    {ReadSections, true, false, 0x0001, 144, kLetterItem},
    {ReadPaths, true, false, 0x0002, 90, kLetterItem},
    {ReadOutputs, true, false, 0x0004, 64, kLetterItem},
    {ReadLevels, true, false, 0x0005, 20, kLetterItem},
    {ReadRelays, true, false, 0x0009, 80, kLetterItem},
    {ReadDatalog, true, false, 0x0041, 22, kLetterItem},
    {ReadClock, true, false, 0x0103, 10, kLetterItem},
};
// Guards only the number of rows. A row moved to another place still compiles but gives its
// commands the wrong codes.
static_assert(std::size(kTable) == 18);

} // namespace

// Write commands above ReadClock have no rows of their own: number 19 becomes 10, so index 9, the
// ReadFlowMeterId row, with the read flag cleared and the write flag set. Numbers out of range
// give nullopt.
std::optional<CommandRow> commandRow(int command)
{
    if (command < kFirstCommand || command > kLastCommand)
        return std::nullopt;
    const bool writeForm = command > ReadClock;
    const TableRow& t = kTable[(writeForm ? command - kWriteOffset : command) - 1];
    CommandRow row;
    row.read = writeForm ? false : t.read;
    row.write = writeForm ? true : t.write;
    row.itemCode = t.itemCode;
    row.words = t.words;
    row.letter = t.letter;
    return row;
}

// Two's complement of the byte sum, so that a whole frame adds up to 0 modulo 256. A sum of 0x1F0
// leaves 0xF0 and gives 0x10; a low byte of 0 gives 0x100, which the cast turns into 0. The
// checksum byte itself is left out, so a sealed frame can be sealed again.
uint8_t checksum(std::span<const uint8_t> bytes)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < bytes.size() && i < kOffChecksum; ++i)
        sum += bytes[i];
    return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

void seal(Frame& frame)
{
    frame[kOffChecksum] = checksum(frame);
}

// Adds the checksum byte in with the rest, so no separate comparison is needed. A frame of zeros
// also passes the sum, which is why decodeFrame() and isSealedFrame() test the header as well.
bool checksumValid(std::span<const uint8_t> frame)
{
    if (frame.size() < kFrameBytes)
        return false;
    unsigned sum = 0;
    for (int i = 0; i < kFrameBytes; ++i)
        sum += frame[i];
    return (sum & 0xFF) == 0;
}

// Writes only the fields that are set and leaves the others as the frame already had them.
// ReadLogBlocks() relies on this to change just the sub-block fields between requests. The
// checksum is renewed even when no field is set.
void applyFields(Frame& frame, const FrameFields& f)
{
    if (f.extra)
        frame[kOffExtra] = *f.extra;
    if (f.count) {
        // Low byte first; 300 words (0x012C) are stored as 2C 01. Only the lower two bytes of the
        // four-byte length change.
        frame[kOffLength] = static_cast<uint8_t>(*f.count & 0xFF);
        frame[kOffLength + 1] = static_cast<uint8_t>(*f.count >> 8);
    }
    if (f.subWords) {
        frame[kOffSubWords] = static_cast<uint8_t>(*f.subWords & 0xFF);
        frame[kOffSubWords + 1] = static_cast<uint8_t>(*f.subWords >> 8);
    }
    if (f.subIndex)
        frame[kOffSubIndex] = *f.subIndex;
    if (f.selector)
        frame[kOffSelector] = *f.selector;
    seal(frame);
}

// An unknown command yields a frame of zeros without the header, which decodeFrame() rejects.
Frame buildFrame(int command, const FrameFields& fields)
{
    Frame frame{};
    const auto row = commandRow(command);
    if (!row)
        return frame;
    std::copy(kFrameHeader.begin(), kFrameHeader.end(), frame.begin());
    frame[kOffReadFlag] = row->read ? 1 : 0;
    frame[kOffWriteFlag] = row->write ? 1 : 0;
    frame[kOffItemCode] = static_cast<uint8_t>(row->itemCode & 0xFF);
    frame[kOffItemCode + 1] = static_cast<uint8_t>(row->itemCode >> 8);
    putWord(&frame[kOffLength], row->words);
    frame[kOffLetter] = row->letter;
    // Must come last: it may replace the table's word count and item-code high byte, and it
    // computes the checksum over the finished frame.
    applyFields(frame, fields);
    return frame;
}

// The reverse of buildFrame(): the letter narrows the choice, then the item code and the read and
// write flags settle the command number. Anything but one exact, sealed frame with a known
// combination gives nullopt.
std::optional<Request> decodeFrame(std::span<const uint8_t> frame)
{
    if (frame.size() != kFrameBytes || !headerMatches(frame))
        return std::nullopt;
    if (!checksumValid(frame))
        return std::nullopt;
    const uint8_t letter = frame[kOffLetter];
    const bool read = frame[kOffReadFlag] == 1;
    const bool write = frame[kOffWriteFlag] == 1;
    const uint8_t codeLow = frame[kOffItemCode];
    const uint16_t code = static_cast<uint16_t>(codeLow | (frame[kOffItemCode + 1] << 8));

    int command = 0;
    switch (letter) {
    case kLetterAttention: command = Attention; break;
    case kLetterResume: command = Resume; break;
    case kLetterRun: command = Run; break;
    case kLetterRead:
        // byte 7 carries the block or option for W and B, so only byte 6 names them
        for (const TableRow& t : kTable) {
            // Only the low code byte is compared here; the high byte is checked below for the rows
            // where it does not carry an argument.
            if (t.letter != kLetterRead || (t.itemCode & 0xFF) != codeLow)
                continue;
            const bool byteSevenFree = t.command == Waveform || t.command == LogBlock;
            if (!byteSevenFree && (t.itemCode >> 8) != frame[kOffExtra])
                continue;
            command = t.command;
            break;
        }
        // Exactly one flag must be set. Under this letter only ReadFlowMeterId has a write form,
        // so 10 with the write flag becomes 19 and the other commands are refused as writes.
        if (read == write)
            command = 0;
        else if (command == ReadFlowMeterId && write)
            command = WriteFlowMeterId;
        else if (!read)
            command = 0;
        break;
    case kLetterItem:
        // Tested ahead of the table because the high code byte holds the section here. For section
        // 2 the code reads 0x0249, which would not equal the row's 0x0049.
        if (codeLow == 'I') {
            command = write ? SectionVolume : 0;
            break;
        }
        for (const TableRow& t : kTable) {
            if (t.letter == kLetterItem && t.command != SectionVolume && t.itemCode == code) {
                // Both flags, or neither, leave command at 0 and so reject the frame. Code 0x0103
                // with the write flag alone gives 18 + 9 = 27.
                if (read && !write)
                    command = t.command;
                else if (write && !read)
                    command = t.command + kWriteOffset;
                break;
            }
        }
        break;
    default:
        break;
    }
    if (command == 0)
        return std::nullopt;

    Request r;
    r.command = command;
    r.extra = frame[kOffExtra];
    // length and count start at the same offset: length takes all four bytes, count only the lower
    // two that applyFields() can patch.
    r.length = getWord(&frame[kOffLength]);
    r.count = static_cast<uint16_t>(frame[kOffLength] | (frame[kOffLength + 1] << 8));
    r.subWords = static_cast<uint16_t>(frame[kOffSubWords] | (frame[kOffSubWords + 1] << 8));
    r.subIndex = frame[kOffSubIndex];
    r.selector = frame[kOffSelector];
    return r;
}

// Compares no more bytes than are there, so a short span matches as a prefix and an empty one
// always matches. Callers that need a full header check the size themselves.
bool headerMatches(std::span<const uint8_t> bytes)
{
    const std::size_t n = std::min<std::size_t>(bytes.size(), kHeaderBytes);
    return std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), kFrameHeader.begin());
}

// Gives the text used in the traffic notes, empty for what does not decode. Longer input is cut to
// its first frame; blocks and sections are shown counting from 1, although the frame counts from
// 0.
QString describeFrame(std::span<const uint8_t> frame)
{
    const auto r = decodeFrame(frame.first(std::min<std::size_t>(frame.size(), kFrameBytes)));
    if (!r)
        return {};
    const bool write = r->command > ReadClock;
    switch (write ? r->command - kWriteOffset : r->command) {
    case Attention: return QStringLiteral("attention");
    case Firmware: return QStringLiteral("read firmware version");
    case Resume: return QStringLiteral("resume");
    case Waveform: return QStringLiteral("read waveform, channel %1, option %2").arg(r->selector).arg(r->extra);
    case LogDirectory: return QStringLiteral("read log directory");
    case LogBlock:
        // A sub-word count above 0 is what marks a sub-block request, which is one reason
        // ReadLogBlock() sets it to 0.
        if (r->subWords > 0)
            return QStringLiteral("read log %1 block %2, sub-block %3 of %4 words")
                .arg(r->selector).arg(r->extra + 1).arg(r->subIndex).arg(r->subWords);
        return QStringLiteral("read log %1 block %2, %3 words").arg(r->selector).arg(r->extra + 1).arg(r->count);
    case Run: return QStringLiteral("run");
    case SectionVolume: return QStringLiteral("set section %1 volume").arg(r->extra + 1);
    case LiveItem: return QStringLiteral("read live data");
    default: break;
    }
    // The order must follow the command numbers from ReadFlowMeterId on. Command 27 becomes 18,
    // less 10 is index 8, and reads "write real-time clock".
    static const char* const items[] = {"flowmeter id", "system parameters", "section parameters",
                                        "path parameters", "analog output parameters", "level input parameters",
                                        "relay parameters", "data-logger settings", "real-time clock"};
    const int item = (write ? r->command - kWriteOffset : r->command) - ReadFlowMeterId;
    if (item < 0 || item >= static_cast<int>(std::size(items)))
        return {};
    return QString::fromLatin1(write ? "write " : "read ") + QString::fromLatin1(items[item]);
}

bool isSealedFrame(std::span<const uint8_t> bytes)
{
    return bytes.size() >= kFrameBytes && headerMatches(bytes) && checksumValid(bytes);
}

// A prefix test for a reply still arriving: five bytes equal to the first five sent answer true,
// and so does an empty span. True therefore means "not ruled out yet"; isEchoOf() gives the final
// answer.
bool mayBeEchoOf(std::span<const uint8_t> bytes, const Frame& sent, EchoRule rule)
{
    // Byte 14 and the checksum of a result-code echo may be anything.
    const std::size_t fixed = rule == EchoRule::ResultCode ? kOffSelector : kFrameBytes;
    const std::size_t n = std::min({bytes.size(), fixed, std::size_t(kFrameBytes)});
    return std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), sent.begin());
}

bool isEchoOf(std::span<const uint8_t> bytes, const Frame& sent, EchoRule rule)
{
    if (bytes.size() < kFrameBytes || !mayBeEchoOf(bytes.first(kFrameBytes), sent, rule))
        return false;
    if (rule == EchoRule::Exact)
        return true;
    // With a result code in the echo, its checksum may be either the one that was sent, unchanged,
    // or one that fits the altered bytes. Both are accepted.
    return bytes[kOffChecksum] == sent[kOffChecksum] || checksumValid(bytes);
}

// Cuts a block into chunks of at most kMaxSubBlockWords. Two full chunks plus 5 words give three
// entries, the last with index 2, 5 words and an offset of twice the maximum. The final member is
// the size of the whole reply: echo, data and trailer. Zero or negative words give an empty plan.
std::vector<SubBlock> subBlockPlan(int words)
{
    std::vector<SubBlock> plan;
    int remaining = std::max(words, 0);
    for (int k = 0; remaining > 0; ++k) {
        const int chunk = std::min(remaining, kMaxSubBlockWords);
        plan.push_back({k, chunk, std::max(words, 0) - remaining, kFrameBytes + 4 * chunk + kSubBlockTrailerBytes});
        remaining -= chunk;
    }
    return plan;
}

// Least significant byte first whatever the host's byte order: 0x12345678 is written as 78 56 34
// 12. The caller provides four bytes; getWord() reverses this.
void putWord(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t getWord(const uint8_t* in)
{
    return uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
}

// Copies the bit pattern instead of converting the number, so 1.0 (0x3F800000) goes out as 00 00
// 80 3F.
void putFloat(uint8_t* out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    putWord(out, bits);
}

float getFloat(const uint8_t* in)
{
    const uint32_t bits = getWord(in);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

} // namespace block

// ---- exchanges on a link --------------------------------------------------


using block::Frame;
using block::FrameFields;

void CBlockProtocol::status(const QString& text)
{
    host().setStatusText(text);
}

// Frames are stored at their command number, so slot 0 belongs to no command; row() and frame()
// use it for numbers out of range.
CBlockProtocol::CBlockProtocol()
{
    for (int c = block::kFirstCommand; c <= block::kLastCommand; ++c)
        m_frames[static_cast<size_t>(c)] = block::buildFrame(c);
}

block::Frame& CBlockProtocol::row(int command)
{
    const int c = (command >= block::kFirstCommand && command <= block::kLastCommand) ? command : 0;
    return m_frames[static_cast<size_t>(c)];
}

const block::Frame& CBlockProtocol::frame(int command) const
{
    const int c = (command >= block::kFirstCommand && command <= block::kLastCommand) ? command : 0;
    return m_frames[static_cast<size_t>(c)];
}

// The patch changes the stored frame itself, so a field set here is still there at the next call
// for the same command. Exchanges copy the result, which keeps the bytes they sent at hand for
// comparing the echo.
block::Frame& CBlockProtocol::prepare(int command, const FrameFields& fields)
{
    Frame& f = row(command);
    block::applyFields(f, fields);
    m_command = command;
    return f;
}

bool CBlockProtocol::fitsReceiveBuffer(std::size_t replyBytes)
{
    return replyBytes > 0 && replyBytes <= CComm::kRxBufferSize;
}

// Keeps at least kSpacingMs between one spaced send and the next; the loop looks at the clock
// again after each wait. Frames sent directly with sendFrame() neither wait for m_nextSend nor
// move it.
void CBlockProtocol::SendSpaced(CComm& link, const Frame& frame)
{
    while (TickCount() < m_nextSend)
        PumpWaitUntil(m_nextSend);
    if (!link.m_isTcp)
        link.FlushInput();
    // Clearing comes before the send, so that bytes left from an earlier exchange are not taken
    // for the answer to this frame.
    link.ClearReceive();
    sendFrame(link, frame);
    m_nextSend = TickCount() + kSpacingMs;
}

namespace {

// A view of the link's own unread bytes, not a copy, so it has to be used before TakeUnread()
// consumes them.
std::span<const uint8_t> unread(const CComm& link) { return {link.unreadData(), link.unreadCount()}; }

using traffic::Check;

Check::State stateOf(bool held) { return held ? Check::Passed : Check::Failed; }

// A frame the meter sent, as an echo of `sent` or not.
void reportFrame(CComm& link, std::span<const uint8_t> bytes, const Frame& sent, block::EchoRule rule,
                 const QString& what)
{
    // Leaves before the checks and texts are worked out when nobody watches the traffic.
    if (!CComm::TrafficObserved())
        return;
    traffic::Note note;
    const bool header = block::headerMatches(bytes.first(block::kHeaderBytes));
    const bool sealed = block::checksumValid(bytes);
    const bool echo = block::isEchoOf(bytes, sent, rule);
    // An accepted echo counts as passing even when its own sum does not fit, since a result-code
    // echo may carry the checksum of the request.
    note.checks = {{QStringLiteral("header"), stateOf(header)},
                   {QStringLiteral("checksum"), stateOf(sealed || echo)},
                   {QStringLiteral("echo"), stateOf(echo)}};
    const QString asked = block::describeFrame(sent);
    const QString frame = block::describeFrame(bytes);
    // An echo is named after the request, because a result-code echo may not decode by itself.
    note.meaning = what + QStringLiteral(": ") + (echo ? asked : frame.isEmpty() ? QStringLiteral("not a frame") : frame);
    if (!echo)
        note.meaning += QStringLiteral(" (not the echo of %1)").arg(asked);
    link.ReportReceived(bytes.data(), block::kFrameBytes, note);
}

// Nothing (complete) came for `sent` by the deadline.
void reportMissing(CComm& link, const Frame& sent, const QString& what, uint32_t wanted)
{
    if (!CComm::TrafficObserved())
        return;
    traffic::Note note;
    note.checks = {{QStringLiteral("length"), Check::Failed}};
    note.meaning = QStringLiteral("%1 of %2: %3 of %4 bytes by the deadline")
                       .arg(what, block::describeFrame(sent)).arg(link.unreadCount()).arg(wanted);
    // Passes no bytes: those that did arrive stay unread in the link, and only their number goes
    // into the note.
    link.ReportReceived(nullptr, 0, note);
}

} // namespace

// Sends at once, without the spacing and clearing of SendSpaced(); the callers that use it
// directly set their own pauses where they need them.
void CBlockProtocol::sendFrame(CComm& link, const Frame& frame)
{
    traffic::Note note;
    if (CComm::TrafficObserved())
        note.meaning = block::describeFrame(frame);
    link.SendBytes(frame.data(), block::kFrameBytes, note);
}

void CBlockProtocol::sendPayload(CComm& link, const Frame& frame, std::span<const uint8_t> bytes)
{
    traffic::Note note;
    if (CComm::TrafficObserved())
        note.meaning = QStringLiteral("data of %1, %2 bytes").arg(block::describeFrame(frame)).arg(bytes.size());
    link.SendBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), note);
}

// Done takes the echo off the link. NotEcho leaves the bytes unread, so that awaitBurst() can
// still count them. The deadline is a fixed point in time, so dropping stale frames does not
// extend it.
CBlockProtocol::Wait CBlockProtocol::awaitEcho(CComm& link, const Frame& sent, block::EchoRule rule, int64_t deadline,
                                               Frame& echo)
{
    for (;;) {
        if (!link.WaitUnread(block::kFrameBytes, deadline)) {
            reportMissing(link, sent, QStringLiteral("echo"), block::kFrameBytes);
            return Wait::TimedOut;
        }
        const auto bytes = unread(link).first(block::kFrameBytes);
        if (block::isEchoOf(bytes, sent, rule)) {
            reportFrame(link, bytes, sent, rule, QStringLiteral("echo"));
            link.TakeUnread(echo.data(), block::kFrameBytes);
            return Wait::Done;
        }
        // Only a sealed frame has a known length and can be skipped whole to reach the next one.
        // With other bytes there is no telling where a frame begins.
        if (!block::isSealedFrame(bytes))
            return Wait::NotEcho;   // reported with the rest when it is cleared
        // An answer to an earlier frame that came late or twice.
        reportFrame(link, bytes, sent, rule, QStringLiteral("dropped"));
        link.TakeUnread(nullptr, block::kFrameBytes);
    }
}

// Follows awaitEcho(), whose echo is already taken, and fills data only when data and trailer have
// both arrived in full.
bool CBlockProtocol::awaitData(CComm& link, const Frame& sent, block::EchoRule rule, std::span<uint8_t> data,
                               uint32_t trailer, int64_t deadline, Frame& echo)
{
    const auto wanted = static_cast<uint32_t>(data.size()) + trailer;
    // While the bytes so far may be the echo once more, wait until it can
    // be told (data that begin like the echo for 16 bytes are not a reply
    // any meter sends).
    const auto needed = [&](const uint8_t* bytes, uint32_t count) -> uint32_t {
        // A reply shorter than a frame could pass for the start of a repeated echo. For 4 wanted
        // bytes that still match, 16 are asked for; once a byte differs the answer is 0.
        return block::mayBeEchoOf({bytes, count}, sent, rule) ? std::max<uint32_t>(wanted, block::kFrameBytes) : 0;
    };
    for (;;) {
        if (!link.WaitUnread(wanted, deadline, needed)) {
            reportMissing(link, sent, QStringLiteral("data"), wanted);
            return false;
        }
        if (link.unreadCount() >= block::kFrameBytes && block::isEchoOf(unread(link), sent, rule)) {
            reportFrame(link, unread(link), sent, rule, QStringLiteral("dropped repeat"));
            // The repeat overwrites the first echo, so a result code read from it afterwards is
            // that of the latest one.
            link.TakeUnread(echo.data(), block::kFrameBytes);   // the echo repeated
            continue;
        }
        if (CComm::TrafficObserved()) {
            traffic::Note note;
            note.checks = {{QStringLiteral("length"), Check::Passed}};
            note.meaning = QStringLiteral("data of %1, %2 bytes").arg(block::describeFrame(sent)).arg(wanted);
            link.ReportReceived(link.unreadData(), wanted, note);
        }
        link.TakeUnread(data.data(), static_cast<uint32_t>(data.size()));
        // The trailer is taken off too; left in place, it would stand in front of the next
        // sub-block's reply.
        link.TakeUnread(nullptr, trailer);
        return true;
    }
}

// Receives echo, data and trailer as one reply under a single deadline. The optional arrived count
// includes the echo, so callers can report it against the whole size.
CBlockProtocol::Wait CBlockProtocol::awaitBurst(CComm& link, const Frame& sent, block::EchoRule rule,
                                                std::span<uint8_t> data, uint32_t trailer, int64_t deadline,
                                                Frame& echo, uint32_t* arrived)
{
    const auto whole = block::kFrameBytes + static_cast<uint32_t>(data.size()) + trailer;
    Wait result = awaitEcho(link, sent, rule, deadline, echo);
    if (result == Wait::NotEcho) {
        // Waits for the full size even though the start is wrong, to tell a complete but
        // unexpected reply (NotEcho) from one that broke off (TimedOut).
        link.WaitUnread(whole, deadline);
        if (arrived)
            *arrived = link.unreadCount();
        return link.unreadCount() >= whole ? Wait::NotEcho : Wait::TimedOut;
    }
    if (result == Wait::Done && !awaitData(link, sent, rule, data, trailer, deadline, echo)) {
        // The echo has already left the unread bytes, so its size is added back.
        if (arrived)
            *arrived = block::kFrameBytes + link.unreadCount();
        return Wait::TimedOut;
    }
    if (arrived)
        *arrived = result == Wait::Done ? whole : link.unreadCount();
    return result;
}

// Repeats the attention frame until its exact echo arrives, the attempts run out or the link is
// stopping. The first attempt shows no progress unless asked; later ones do.
bool CBlockProtocol::Attention(CComm& link, bool showAttempts)
{
    std::optional<ProgressScope> attempts;
    for (int attempt = 0; attempt < kAttentionAttempts && !link.stopping(); ++attempt) {
        if (showAttempts || attempt > 0) {
            if (!attempts)
                attempts.emplace(QString(), kAttentionAttempts);
            attempts->step(attempt, QStringLiteral("waiting for the meter: attempt %1 of %2")
                                        .arg(attempt + 1).arg(kAttentionAttempts));
        }
        // A stop that came in while the progress step was shown ends the attempts before another
        // frame goes out.
        if (link.stopping())
            break;
        const Frame f = prepare(block::Attention);
        SendSpaced(link, f);
        Frame echo;
        if (awaitEcho(link, f, block::EchoRule::Exact, link.ReplyDeadline(2000), echo) == Wait::Done) {
            // A pause between the echo and whatever command the caller sends next.
            PumpDelay(50);
            return true;
        }
    }
    return false;
}

// Echo and data are awaited in turn, each with its own deadline, the second growing with the item
// size. The item is gathered in a separate buffer, so destination keeps its old content on
// failure.
bool CBlockProtocol::ReceiveItem(CComm& link, int command, std::span<uint8_t> destination)
{
    if (destination.empty() || !fitsReceiveBuffer(block::kFrameBytes + destination.size()))
        return false;
    if (!block::commandRow(command) || !Attention(link))
        return false;
    const Frame f = prepare(command);
    SendSpaced(link, f);
    Frame echo;
    if (awaitEcho(link, f, block::EchoRule::Exact, link.ReplyDeadline(256), echo) != Wait::Done)
        return false;
    const auto size = static_cast<uint32_t>(destination.size());
    std::vector<uint8_t> item(size);
    if (!awaitData(link, f, block::EchoRule::Exact, item, 0, link.ReplyDeadline(8 * size), echo))
        return false;
    std::copy(item.begin(), item.end(), destination.begin());
    return true;
}

// The payload follows the command frame without waiting in between; the one echo is awaited after
// both, so true means the command was echoed once the data had gone out.
bool CBlockProtocol::SendItem(CComm& link, int command, std::span<const uint8_t> source)
{
    if (source.empty() || source.size() > CComm::kRxBufferSize)
        return false;
    if (!block::commandRow(command) || !Attention(link))
        return false;
    const Frame f = prepare(command);
    SendSpaced(link, f);
    PumpDelay(25);
    const auto size = static_cast<uint32_t>(source.size());
    sendPayload(link, f, source);
    Frame echo;
    // Allows for frame and payload together: 40 bytes give 16 * (16 + 40) = 896.
    return awaitEcho(link, f, block::EchoRule::Exact, link.ReplyDeadline(16 * (16 + size)), echo) == Wait::Done;
}

// Returns the result code the meter puts in the echo's selector byte, hence the ResultCode rule.
// Failures return 0 and leave destination as it was.
int CBlockProtocol::ReadLogDirectory(CComm& link, std::span<uint8_t> destination)
{
    if (destination.empty() || !fitsReceiveBuffer(block::kFrameBytes + destination.size()))
        return 0;
    if (!Attention(link)) {
        status(QStringLiteral("No response from meter"));
        return 0;
    }
    const Frame f = prepare(block::LogDirectory);
    PumpDelay(100);
    sendFrame(link, f);
    const auto size = static_cast<uint32_t>(destination.size());
    std::vector<uint8_t> data(size);
    Frame echo;
    if (awaitBurst(link, f, block::EchoRule::ResultCode, data, 0, link.ReplyDeadline(4 * (size + 32)), echo) !=
        Wait::Done) {
        status(QStringLiteral("No response from meter"));
        return 0;
    }
    std::copy(data.begin(), data.end(), destination.begin());
    // The byte is read as signed, so 0xFF comes back as -1.
    return static_cast<int8_t>(echo[block::kOffSelector]);
}

// Both arguments are cut to one byte and set on each call, so none is left over from the previous
// waveform request.
bool CBlockProtocol::ReadWaveform(CComm& link, std::span<uint8_t> destination, int selector, int blockArg)
{
    if (destination.empty() || !fitsReceiveBuffer(block::kFrameBytes + destination.size()))
        return false;
    if (!Attention(link))
        return false;
    FrameFields fields;
    fields.extra = static_cast<uint8_t>(blockArg);
    fields.selector = static_cast<uint8_t>(selector);
    const Frame f = prepare(block::Waveform, fields);
    SendSpaced(link, f);
    const auto size = static_cast<uint32_t>(destination.size());
    std::vector<uint8_t> data(size);
    Frame echo;
    if (awaitBurst(link, f, block::EchoRule::Exact, data, 0, link.ReplyDeadline(4 * (size + 32)), echo) != Wait::Done)
        return false;
    std::copy(data.begin(), data.end(), destination.begin());
    return true;
}

// The section counts from 0 and must fit one byte. The value follows after a pause as four bytes,
// low byte first, and the echo is awaited only then.
bool CBlockProtocol::SetSectionVolume(CComm& link, int section, float value)
{
    if (section < 0 || section > 0xFF || !Attention(link))
        return false;
    FrameFields fields;
    fields.extra = static_cast<uint8_t>(section);
    const Frame f = prepare(block::SectionVolume, fields);
    sendFrame(link, f);
    PumpDelay(100);
    uint8_t bytes[4];
    block::putFloat(bytes, value);
    sendPayload(link, f, bytes);
    Frame echo;
    return awaitEcho(link, f, block::EchoRule::Exact, link.ReplyDeadline(300), echo) == Wait::Done;
}

// Fetches the block as a single reply, with up to kLogBlockAttempts requests after one Attention.
// For 100 words it expects 400 data bytes and 416 in all. Destination is written only by the
// attempt that succeeds.
bool CBlockProtocol::ReadLogBlock(CComm& link, int log, int blockIndex, int words, std::span<uint8_t> destination)
{
    // the count travels in 16 bits and the whole reply must fit the receive buffer
    if (words <= 0 || words > 0xFFFF || destination.size() < 4 * static_cast<std::size_t>(words) ||
        !fitsReceiveBuffer(block::kFrameBytes + 4 * static_cast<std::size_t>(words)))
        return false;
    if (!Attention(link))
        return false;
    const auto dataBytes = static_cast<uint32_t>(4 * words);
    const uint32_t wanted = block::kFrameBytes + dataBytes;
    std::vector<uint8_t> data(dataBytes);
    for (int attempt = 1; attempt <= kLogBlockAttempts && !link.stopping(); ++attempt) {
        FrameFields fields;
        fields.selector = static_cast<uint8_t>(log);
        fields.extra = static_cast<uint8_t>(blockIndex);
        fields.count = static_cast<uint16_t>(words);
        // a whole-block request: no sub-block fields left over from a run
        fields.subWords = 0;
        fields.subIndex = 0;
        const Frame f = prepare(block::LogBlock, fields);
        sendFrame(link, f);
        if (attempt == 1)
            status(QString::asprintf("Retrieving Block #%d", blockIndex + 1));
        else
            status(QString::asprintf("Retrieving Block #%d Retry #%d", blockIndex + 1, attempt - 1));
        Frame echo;
        uint32_t arrived = 0;
        const Wait got = awaitBurst(link, f, block::EchoRule::Exact, data, 0, link.ReplyDeadline(dataBytes + 32), echo,
                                    &arrived);
        if (got == Wait::Done) {
            std::copy(data.begin(), data.end(), destination.begin());
            return true;
        }
        // Separates three failures: a full reply with the wrong start, silence, and a reply that
        // broke off, such as 200 of 416 bytes.
        if (got == Wait::NotEcho)
            status(QStringLiteral("Unable to Confirm Command"));
        else if (arrived == 0)
            status(QStringLiteral("Timeout error"));
        else
            status(QString::asprintf("Looking for %d bytes and only got %d bytes", int(wanted), int(arrived)));
    }
    return false;
}

// Fetches the block in sub-blocks, each with its own request and echo. Since they are stored as
// they arrive, a failed or cancelled run leaves the earlier part of destination filled.
bool CBlockProtocol::ReadLogBlocks(CComm& link, int log, int blockIndex, int words, std::span<uint8_t> destination)
{
    // Cleared before Attention, so a cancel given while the meter is being contacted still counts.
    m_cancel = false;
    // Unlike in ReadLogBlock(), the whole block need not fit the receive buffer, as it never
    // arrives in one reply.
    if (words <= 0 || words > 0xFFFF || destination.size() < 4 * static_cast<std::size_t>(words))
        return false;
    FrameFields fields;
    fields.selector = static_cast<uint8_t>(log);
    fields.extra = static_cast<uint8_t>(blockIndex);
    fields.count = static_cast<uint16_t>(words);
    // Stores log, block and count in the frame once; the loop patches only the sub-block fields on
    // top of them.
    prepare(block::LogBlock, fields);
    if (!Attention(link))
        return false;
    PumpDelay(100);

    const std::vector<block::SubBlock> plan = block::subBlockPlan(words);
    ProgressScope progress(QString(), static_cast<int>(plan.size()));
    std::size_t next = 0;
    int retries = 0;
    // retries counts failures in a row on the current sub-block, as a success sets it back to 0. A
    // long block may therefore see more failures in total than kSubBlockRetries.
    while (next < plan.size() && retries < kSubBlockRetries && !m_cancel && !link.stopping()) {
        const block::SubBlock& sub = plan[next];
        FrameFields subFields;
        subFields.subIndex = static_cast<uint8_t>(sub.index);
        subFields.subWords = static_cast<uint16_t>(sub.words);
        const Frame f = prepare(block::LogBlock, subFields);
        progress.step(static_cast<int>(next), QStringLiteral("sub-block %1 of %2").arg(next + 1).arg(plan.size()));
        PumpDelay(50);
        if (link.stopping())
            break;
        sendFrame(link, f);
        if (retries == 0)
            status(QString::asprintf("Retrieving Block %d:%d", blockIndex + 1, sub.index));
        else
            status(QString::asprintf("Retrieving Block %d:%d Retry %d", blockIndex + 1, sub.index, retries));
        // Offsets are in words and the span is in bytes: offset 10 with 5 words covers bytes 40 to
        // 59.
        const auto chunk = destination.subspan(4 * static_cast<std::size_t>(sub.offsetWords),
                                               4 * static_cast<std::size_t>(sub.words));
        std::vector<uint8_t> data(chunk.size());
        Frame echo;
        if (awaitBurst(link, f, block::EchoRule::Exact, data, block::kSubBlockTrailerBytes,
                       link.ReplyDeadline(static_cast<uint32_t>(4 * sub.words + 32)), echo) == Wait::Done) {
            std::copy(data.begin(), data.end(), chunk.begin());
            ++next;
            retries = 0;
        } else {
            // next stays where it is, so the same sub-block is asked for again.
            ++retries;
        }
    }
    // A cancelled run answers true on purpose: the download dialog tells a
    // cancel from a failure by its own cancel flag and reports the operator's
    // choice, not "Communication lost"; it does not store the partial block.
    // A link closed under the run is a failure, unless every word arrived.
    return retries < kSubBlockRetries && (next == plan.size() || !link.closing());
}

// True means the frame was sent after the meter answered Attention; the echo of the run command
// itself is not awaited.
bool CBlockProtocol::SendRunCommand(CComm& link)
{
    if (!Attention(link))
        return false;
    SendSpaced(link, prepare(block::Run));
    return true;
}

// Sent without Attention and without waiting for an echo, so the caller does not learn whether the
// meter took it.
void CBlockProtocol::ResumeMeter(CComm& link)
{
    SendSpaced(link, prepare(block::Resume));
}
