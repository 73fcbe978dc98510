#include "meter/block_protocol.h"

#include "link/comm.h"
#include "platform/host.h"
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include <algorithm>
#include <cstring>

namespace block {
namespace {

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
static_assert(std::size(kTable) == 18);

} // namespace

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

bool checksumValid(std::span<const uint8_t> frame)
{
    if (frame.size() < kFrameBytes)
        return false;
    unsigned sum = 0;
    for (int i = 0; i < kFrameBytes; ++i)
        sum += frame[i];
    return (sum & 0xFF) == 0;
}

void applyFields(Frame& frame, const FrameFields& f)
{
    if (f.extra)
        frame[kOffExtra] = *f.extra;
    if (f.count) {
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
    applyFields(frame, fields);
    return frame;
}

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
            if (t.letter != kLetterRead || (t.itemCode & 0xFF) != codeLow)
                continue;
            const bool byteSevenFree = t.command == Waveform || t.command == LogBlock;
            if (!byteSevenFree && (t.itemCode >> 8) != frame[kOffExtra])
                continue;
            command = t.command;
            break;
        }
        if (read == write)
            command = 0;
        else if (command == ReadFlowMeterId && write)
            command = WriteFlowMeterId;
        else if (!read)
            command = 0;
        break;
    case kLetterItem:
        if (codeLow == 'I') {
            command = write ? SectionVolume : 0;
            break;
        }
        for (const TableRow& t : kTable) {
            if (t.letter == kLetterItem && t.command != SectionVolume && t.itemCode == code) {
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
    r.length = getWord(&frame[kOffLength]);
    r.count = static_cast<uint16_t>(frame[kOffLength] | (frame[kOffLength + 1] << 8));
    r.subWords = static_cast<uint16_t>(frame[kOffSubWords] | (frame[kOffSubWords + 1] << 8));
    r.subIndex = frame[kOffSubIndex];
    r.selector = frame[kOffSelector];
    return r;
}

bool headerMatches(std::span<const uint8_t> bytes)
{
    const std::size_t n = std::min<std::size_t>(bytes.size(), kHeaderBytes);
    return std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), kFrameHeader.begin());
}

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

void putWord(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t getWord(const uint8_t* in)
{
    return uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
}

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

void CBlockProtocol::SendSpaced(CComm& link, const Frame& frame)
{
    while (TickCount() < m_nextSend)
        PumpWaitUntil(m_nextSend);
    if (!link.m_isTcp)
        link.FlushInput();
    link.ClearReceive();
    link.SendBytes(frame.data(), block::kFrameBytes);
    m_nextSend = TickCount() + kSpacingMs;
}

bool CBlockProtocol::waitEcho(CComm& link, const Frame& sent, int timeUnitMs)
{
    uint8_t echo[block::kFrameBytes];
    const uint32_t got = link.WaitForBytes(echo, block::kFrameBytes, static_cast<uint32_t>(timeUnitMs), false);
    return got == block::kFrameBytes && echo[block::kOffChecksum] == sent[block::kOffChecksum];
}

bool CBlockProtocol::Attention(CComm& link)
{
    for (int attempt = 0; attempt < kAttentionAttempts && !link.closing(); ++attempt) {
        const Frame f = prepare(block::Attention);
        SendSpaced(link, f);
        if (waitEcho(link, f, 2000)) {
            PumpDelay(50);
            return true;
        }
    }
    return false;
}

bool CBlockProtocol::ReceiveItem(CComm& link, int command, std::span<uint8_t> destination)
{
    if (destination.empty() || !fitsReceiveBuffer(block::kFrameBytes + destination.size()))
        return false;
    if (!block::commandRow(command) || !Attention(link))
        return false;
    const Frame f = prepare(command);
    SendSpaced(link, f);
    if (!waitEcho(link, f, 256))
        return false;
    const auto size = static_cast<uint32_t>(destination.size());
    std::vector<uint8_t> item(size);
    if (link.WaitForBytes(item.data(), size, 8 * size, false) != size)
        return false;
    std::copy(item.begin(), item.end(), destination.begin());
    return true;
}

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
    link.SendBytes(source.data(), size);
    return waitEcho(link, f, static_cast<int>(16 * (16 + size)));
}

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
    link.SendBytes(f.data(), block::kFrameBytes);
    const auto size = static_cast<uint32_t>(destination.size());
    std::vector<uint8_t> reply(block::kFrameBytes + size);
    const auto wanted = static_cast<uint32_t>(reply.size());
    if (link.WaitForBytes(reply.data(), wanted, 4 * (size + 32), false) != wanted) {
        status(QStringLiteral("No response from meter"));
        return 0;
    }
    std::copy(reply.begin() + block::kFrameBytes, reply.end(), destination.begin());
    return static_cast<int8_t>(reply[block::kOffSelector]);
}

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
    std::vector<uint8_t> reply(block::kFrameBytes + size);
    const auto wanted = static_cast<uint32_t>(reply.size());
    if (link.WaitForBytes(reply.data(), wanted, 4 * (size + 32), false) != wanted)
        return false;
    std::copy(reply.begin() + block::kFrameBytes, reply.end(), destination.begin());
    return true;
}

bool CBlockProtocol::SetSectionVolume(CComm& link, int section, float value)
{
    if (section < 0 || section > 0xFF || !Attention(link))
        return false;
    FrameFields fields;
    fields.extra = static_cast<uint8_t>(section);
    const Frame f = prepare(block::SectionVolume, fields);
    link.SendBytes(f.data(), block::kFrameBytes);
    PumpDelay(100);
    uint8_t bytes[4];
    block::putFloat(bytes, value);
    link.SendBytes(bytes, 4);
    return waitEcho(link, f, 300);
}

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
    std::vector<uint8_t> reply(wanted);
    for (int attempt = 1; attempt <= kLogBlockAttempts && !link.closing(); ++attempt) {
        FrameFields fields;
        fields.selector = static_cast<uint8_t>(log);
        fields.extra = static_cast<uint8_t>(blockIndex);
        fields.count = static_cast<uint16_t>(words);
        // a whole-block request: no sub-block fields left over from a run
        fields.subWords = 0;
        fields.subIndex = 0;
        const Frame f = prepare(block::LogBlock, fields);
        link.SendBytes(f.data(), block::kFrameBytes);
        if (attempt == 1)
            status(QString::asprintf("Retrieving Block #%d", blockIndex + 1));
        else
            status(QString::asprintf("Retrieving Block #%d Retry #%d", blockIndex + 1, attempt - 1));
        const uint32_t got = link.WaitForBytes(reply.data(), wanted, dataBytes + 32, false);
        if (got == wanted) {
            if (reply[block::kOffChecksum] == f[block::kOffChecksum]) {
                std::copy(reply.begin() + block::kFrameBytes, reply.end(), destination.begin());
                return true;
            }
            status(QStringLiteral("Unable to Confirm Command"));
        } else if (link.unreadCount() == 0) {
            status(QStringLiteral("Timeout error"));
        } else {
            status(QString::asprintf("Looking for %d bytes and only got %d bytes", int(wanted),
                                     int(link.unreadCount())));
        }
    }
    return false;
}

bool CBlockProtocol::ReadLogBlocks(CComm& link, int log, int blockIndex, int words, std::span<uint8_t> destination)
{
    m_cancel = false;
    if (words <= 0 || words > 0xFFFF || destination.size() < 4 * static_cast<std::size_t>(words))
        return false;
    FrameFields fields;
    fields.selector = static_cast<uint8_t>(log);
    fields.extra = static_cast<uint8_t>(blockIndex);
    fields.count = static_cast<uint16_t>(words);
    prepare(block::LogBlock, fields);
    if (!Attention(link))
        return false;
    PumpDelay(100);

    const std::vector<block::SubBlock> plan = block::subBlockPlan(words);
    std::vector<uint8_t> reply(static_cast<std::size_t>(plan.front().expectedBytes));
    std::size_t next = 0;
    int retries = 0;
    while (next < plan.size() && retries < kSubBlockRetries && !m_cancel && !link.closing()) {
        const block::SubBlock& sub = plan[next];
        FrameFields subFields;
        subFields.subIndex = static_cast<uint8_t>(sub.index);
        subFields.subWords = static_cast<uint16_t>(sub.words);
        const Frame f = prepare(block::LogBlock, subFields);
        PumpDelay(50);
        if (link.closing())
            break;
        link.SendBytes(f.data(), block::kFrameBytes);
        if (retries == 0)
            status(QString::asprintf("Retrieving Block %d:%d", blockIndex + 1, sub.index));
        else
            status(QString::asprintf("Retrieving Block %d:%d Retry %d", blockIndex + 1, sub.index, retries));
        const auto wanted = static_cast<uint32_t>(sub.expectedBytes);
        const uint32_t got = link.WaitForBytes(reply.data(), wanted, static_cast<uint32_t>(4 * sub.words + 32), false);
        if (got == wanted && reply[block::kOffChecksum] == f[block::kOffChecksum]) {
            std::copy_n(reply.begin() + block::kFrameBytes, 4 * sub.words,
                        destination.begin() + 4 * static_cast<std::ptrdiff_t>(sub.offsetWords));
            ++next;
            retries = 0;
        } else {
            ++retries;
        }
    }
    // A cancelled run answers true on purpose: the download dialog tells a
    // cancel from a failure by its own cancel flag and reports the operator's
    // choice, not "Communication lost"; it does not store the partial block.
    // A link closed under the run is a failure, unless every word arrived.
    return retries < kSubBlockRetries && (next == plan.size() || !link.closing());
}

bool CBlockProtocol::SendRunCommand(CComm& link)
{
    if (!Attention(link))
        return false;
    SendSpaced(link, prepare(block::Run));
    return true;
}

void CBlockProtocol::ResumeMeter(CComm& link)
{
    SendSpaced(link, prepare(block::Resume));
}
