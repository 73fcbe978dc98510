#pragma once
// The 3640 block protocol: fixed 16-byte command frames with a checksum, and
// data items of 32-bit little-endian words without a header of their own.
//
// The pure part (namespace block) builds, seals and decodes frames; the
// simulator uses it too. CBlockProtocol runs the exchanges on a meter's link.
//
//   block::buildFrame(block::ReadSystem)          frame 11, sealed
//   block::decodeFrame(bytes)                     what a received frame asks
//   block::subBlockPlan(600)                      256, 256, 88 words
//
//   CBlockProtocol proto;
//   proto.ReceiveItem(link, block::ReadClock, buffer);   // 40 bytes
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class CComm;

namespace block {

inline constexpr int kFrameBytes = 16;
using Frame = std::array<uint8_t, kFrameBytes>;

// Command numbers. 19 to 27 are the write forms of 10 to 18.
enum Command : int {
    Attention = 1,
    Firmware = 2,
    Resume = 3,
    Waveform = 4,
    LogDirectory = 5,
    LogBlock = 6,
    Run = 7,
    SectionVolume = 8,
    LiveItem = 9,
    ReadFlowMeterId = 10,
    ReadSystem = 11,
    ReadSections = 12,
    ReadPaths = 13,
    ReadOutputs = 14,
    ReadLevels = 15,
    ReadRelays = 16,
    ReadDatalog = 17,
    ReadClock = 18,
    WriteFlowMeterId = 19,
    WriteSystem = 20,
    WriteSections = 21,
    WritePaths = 22,
    WriteOutputs = 23,
    WriteLevels = 24,
    WriteRelays = 25,
    WriteDatalog = 26,
    WriteClock = 27,
};
inline constexpr int kFirstCommand = Attention;
inline constexpr int kLastCommand = WriteClock;
inline constexpr int kWriteOffset = 9;   // write form = read form + 9

// Letters of byte 12.
inline constexpr uint8_t kLetterAttention = 'f';
inline constexpr uint8_t kLetterResume = 'e';
inline constexpr uint8_t kLetterRun = 'r';
inline constexpr uint8_t kLetterRead = 'c';
inline constexpr uint8_t kLetterItem = 'a';

// Bytes 0-3 of every frame, in both directions.
inline constexpr uint8_t kFrameMark = 0x61;      // byte 0
inline constexpr uint8_t kHeaderFill = 0x01;     // bytes 1-3
inline constexpr int kHeaderBytes = 4;
inline constexpr int kOffHeaderFill = 1;
inline constexpr std::array<uint8_t, kHeaderBytes> kFrameHeader{kFrameMark, kHeaderFill, kHeaderFill, kHeaderFill};

// Frame byte offsets.
inline constexpr int kOffReadFlag = 4;
inline constexpr int kOffWriteFlag = 5;
inline constexpr int kOffItemCode = 6;   // 2 bytes; byte 7 doubles as block / section
inline constexpr int kOffExtra = 7;
inline constexpr int kOffLength = 8;     // 4 bytes; bytes 8-9 double as a word count
inline constexpr int kOffSubWords = 10;  // 2 bytes, log block runs only
inline constexpr int kOffLetter = 12;
inline constexpr int kOffSubIndex = 13;
inline constexpr int kOffSelector = 14;
inline constexpr int kOffChecksum = 15;

// One row of the command table.
struct CommandRow {
    bool read = false;       // the meter sends an item
    bool write = false;      // the PC sends an item
    uint16_t itemCode = 0;
    uint32_t words = 0;      // item length in 32-bit words
    uint8_t letter = 0;
};

// The row of a command number 1..27; nullopt for any other number.
std::optional<CommandRow> commandRow(int command);

// Two's complement of the 8-bit sum of the first 15 bytes.
uint8_t checksum(std::span<const uint8_t> bytes);
// Recomputes byte 15.
void seal(Frame& frame);
// All 16 bytes add up to 0 modulo 256.
bool checksumValid(std::span<const uint8_t> frame);

// The fields a caller may add to a frame (byte 7, bytes 8-9, 10-11, 13, 14).
struct FrameFields {
    std::optional<uint8_t> extra;       // byte 7: block or section or waveform option
    std::optional<uint16_t> count;      // bytes 8-9: words asked for (log blocks)
    std::optional<uint16_t> subWords;   // bytes 10-11: words in this sub-block
    std::optional<uint8_t> subIndex;    // byte 13
    std::optional<uint8_t> selector;    // byte 14: log number, waveform channel
};

// The frame of a command from the table with the caller's fields, sealed.
// An unknown command gives an all-zero frame.
Frame buildFrame(int command, const FrameFields& fields = {});
// Writes the caller's fields into a frame and reseals it.
void applyFields(Frame& frame, const FrameFields& fields);

// What a received frame asks for (the meter's side).
struct Request {
    int command = 0;             // 1..27
    uint8_t extra = 0;           // byte 7 (block, section, waveform option)
    uint32_t length = 0;         // bytes 8-11
    uint16_t count = 0;          // bytes 8-9
    uint16_t subWords = 0;       // bytes 10-11
    uint8_t subIndex = 0;        // byte 13
    uint8_t selector = 0;        // byte 14
};
// Decodes a 16-byte frame; nullopt when the header, the checksum or the
// command is not one of the table's.
std::optional<Request> decodeFrame(std::span<const uint8_t> frame);

// Whether the first bytes of `bytes` (as many as there are, up to four) are
// those of a frame.
bool headerMatches(std::span<const uint8_t> bytes);
// Whether the first 16 bytes are a frame: its header and a checksum that
// holds (whatever command or direction).
bool isSealedFrame(std::span<const uint8_t> bytes);

// The meter answers a frame with its echo, recognised by content: header,
// flags, item code, length, letter and checksum as sent. The echo of a
// log-directory request carries the meter's result code in byte 14, its
// checksum either the request's or resealed over the code.
enum class EchoRule { Exact, ResultCode };
bool isEchoOf(std::span<const uint8_t> bytes, const Frame& sent, EchoRule rule);
// Whether the bytes so far (fewer than 16 allowed) may still become an
// echo of `sent`.
bool mayBeEchoOf(std::span<const uint8_t> bytes, const Frame& sent, EchoRule rule);

// What a frame asks, for the traffic view, e.g. "read system parameters",
// "log 1 block 3, sub-block 2 of 256 words"; empty for bytes that are no
// frame of the table.
QString describeFrame(std::span<const uint8_t> frame);

// Log block runs: sub-blocks of at most 256 words.
inline constexpr int kMaxSubBlockWords = 256;
inline constexpr int kSubBlockTrailerBytes = 2;   // after the data; not examined
struct SubBlock {
    int index = 0;            // byte 13
    int words = 0;            // bytes 10-11
    int offsetWords = 0;      // where its words go in the block
    int expectedBytes = 0;    // echo + data + two trailing bytes
};
std::vector<SubBlock> subBlockPlan(int words);

// Little-endian 32-bit words of an item.
void putWord(uint8_t* out, uint32_t value);
uint32_t getWord(const uint8_t* in);
void putFloat(uint8_t* out, float value);
float getFloat(const uint8_t* in);

} // namespace block

// The protocol state of one meter object and the exchanges on its link,
// which the caller holds by its lease for the whole exchange. Every wait
// dispatches events, so CancelTransfer may run inside ReadLogBlocks; a link
// that is closing ends the exchange at its next step.
class CBlockProtocol {
public:
    static constexpr int kAttentionAttempts = 10;
    static constexpr int kLogBlockAttempts = 3;
    static constexpr int kSubBlockRetries = 5;
    static constexpr int64_t kSpacingMs = 300;

    CBlockProtocol();

    // Wakes the meter. The attempts show as progress from the first one
    // when `showAttempts` (a connect), else from the first retry.
    bool Attention(CComm& link, bool showAttempts = false);
    void SendSpaced(CComm& link, const block::Frame& frame);
    bool ReceiveItem(CComm& link, int command, std::span<uint8_t> destination);
    bool SendItem(CComm& link, int command, std::span<const uint8_t> source);
    // Result code of the meter's echo (byte 14, signed), 0 when no answer.
    int ReadLogDirectory(CComm& link, std::span<uint8_t> destination);
    bool ReadWaveform(CComm& link, std::span<uint8_t> destination, int selector, int blockArg);
    bool SetSectionVolume(CComm& link, int section, float value);
    bool ReadLogBlock(CComm& link, int log, int blockIndex, int words, std::span<uint8_t> destination);
    bool ReadLogBlocks(CComm& link, int log, int blockIndex, int words, std::span<uint8_t> destination);
    bool SendRunCommand(CComm& link);
    void ResumeMeter(CComm& link);

    void CancelTransfer() { m_cancel = true; }
    bool cancelRequested() const { return m_cancel; }

    // The frame table as it stands (rows keep the fields last written).
    const block::Frame& frame(int command) const;
    int commandInUse() const { return m_command; }
    int64_t nextSendTime() const { return m_nextSend; }

private:
    block::Frame& row(int command);
    block::Frame& prepare(int command, const block::FrameFields& fields = {});

    // One answer to a frame, as it arrives: the echo, then the item's bytes.
    enum class Wait { Done, TimedOut, NotEcho };
    // Waits for the echo of `sent` by the deadline and takes it into
    // `echo`. Frames before it that are not its echo (late or repeated
    // answers to earlier frames) are dropped; bytes that are no frame end
    // the wait as NotEcho and stay unread.
    Wait awaitEcho(CComm& link, const block::Frame& sent, block::EchoRule rule, int64_t deadline,
                   block::Frame& echo);
    // Then `data.size()` bytes and `trailer` bytes after them (not
    // examined) by the deadline. Repeats of the echo before them are
    // dropped (the last one is kept in `echo`).
    bool awaitData(CComm& link, const block::Frame& sent, block::EchoRule rule, std::span<uint8_t> data,
                   uint32_t trailer, int64_t deadline, block::Frame& echo);
    // Echo and data of a frame answered in one burst, with one deadline.
    // A burst that does not start with the echo is waited out (so that its
    // rest does not meet the next request) and fails as NotEcho.
    // `arrived` counts the bytes of the answer that came (echo included).
    Wait awaitBurst(CComm& link, const block::Frame& sent, block::EchoRule rule, std::span<uint8_t> data,
                    uint32_t trailer, int64_t deadline, block::Frame& echo, uint32_t* arrived = nullptr);
    static bool fitsReceiveBuffer(std::size_t replyBytes);
    // Sends a frame, or bytes that belong to one, described for the traffic hook.
    static void sendFrame(CComm& link, const block::Frame& frame);
    static void sendPayload(CComm& link, const block::Frame& frame, std::span<const uint8_t> bytes);
    static void status(const QString& text);

    // Indexed by command number; row 0 stays empty.
    std::array<block::Frame, block::kLastCommand + 1> m_frames{};
    int m_command = 0;
    int64_t m_nextSend = 0;
    bool m_cancel = false;
};
