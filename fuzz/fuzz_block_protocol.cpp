// The 3640 block protocol: decoding of received 16-byte frames, the echo
// rules and the item word helpers. A frame that decodes carries a valid
// checksum, and the frame built from what it asks for decodes to the same
// request; an echo is the frame that was sent.
#include "fuzz_support.h"

#include "meter/block_protocol.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::init();
    (void)ready;
    const std::span<const uint8_t> bytes(data, size);
    const auto request = block::decodeFrame(bytes);
    if (request) {
        if (size != size_t(block::kFrameBytes) || !block::checksumValid(bytes))
            std::abort();
        const auto row = block::commandRow(request->command);
        if (!row)
            std::abort();
        block::FrameFields fields;
        fields.extra = request->extra;
        fields.count = request->count;
        fields.subWords = request->subWords;
        fields.subIndex = request->subIndex;
        fields.selector = request->selector;
        const block::Frame rebuilt = block::buildFrame(request->command, fields);
        const auto again = block::decodeFrame(rebuilt);
        if (!again || again->command != request->command)
            std::abort();
    }
    // The echo rules against a frame the program could have sent: an echo
    // is the frame itself (but for a result code in byte 14), and whatever
    // is an echo could be told so byte by byte.
    if (size >= 1 + size_t(block::kFrameBytes)) {
        const int command = block::kFirstCommand + data[0] % block::kLastCommand;
        const block::Frame sent = block::buildFrame(command);
        const std::span<const uint8_t> answer(data + 1, size - 1);
        if (block::describeFrame(answer.first(block::kFrameBytes)).isEmpty() !=
            !block::decodeFrame(answer.first(block::kFrameBytes)))
            std::abort();
        for (const auto rule : {block::EchoRule::Exact, block::EchoRule::ResultCode}) {
            if (!block::isEchoOf(answer, sent, rule))
                continue;
            const size_t fixed = rule == block::EchoRule::Exact ? 16 : 14;
            if (std::memcmp(answer.data(), sent.data(), fixed) != 0)
                std::abort();
            for (size_t n = 0; n <= size_t(block::kFrameBytes); ++n)
                if (!block::mayBeEchoOf(answer.first(n), sent, rule))
                    std::abort();
        }
        if (block::isEchoOf(answer, sent, block::EchoRule::Exact) && !block::isSealedFrame(answer))
            std::abort();
    }
    (void)block::commandRow(size > 0 ? int(int8_t(data[0])) : 0);
    if (size >= 4) {
        (void)block::getWord(data);
        (void)block::getFloat(data);
        (void)block::subBlockPlan(int(block::getWord(data) % 200000) - 1000);
    }
    return 0;
}
