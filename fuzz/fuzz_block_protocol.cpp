// The 3640 block protocol: decoding of received 16-byte frames and the item
// word helpers. A frame that decodes carries a valid checksum, and the frame
// built from what it asks for decodes to the same request.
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
    (void)block::commandRow(size > 0 ? int(int8_t(data[0])) : 0);
    if (size >= 4) {
        (void)block::getWord(data);
        (void)block::getFloat(data);
        (void)block::subBlockPlan(int(block::getWord(data) % 200000) - 1000);
    }
    return 0;
}
