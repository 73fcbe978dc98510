// Modbus framing: the request scanners and decoders the simulator runs on
// received bytes, and the reply checks the program runs on a meter's answer.
// A decoded request must frame back to exactly the bytes it came from.
#include "fuzz_support.h"

#include "meter/modbus_frame.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

namespace {

void checkRtuRequest(const uint8_t* data, size_t size)
{
    const int length = modbus::RtuRequestLength(data, size);
    // slave, function, address, count, byte count, at most 255 data bytes, CRC
    if (length > 9 + 255)
        std::abort();
    const size_t n = length > 0 ? std::min(size, size_t(length)) : size;
    modbus::Request request;
    if (modbus::ParseRtuRequest(data, n, request) == modbus::ParseStatus::Ok) {
        if (modbus::RtuFrame(request.unit, request.pdu) != fuzz::bytesOf(data, n))
            std::abort();
    }
}

void checkTcpRequest(const uint8_t* data, size_t size)
{
    const int length = modbus::TcpFrameLength(data, size);
    const size_t n = length > 0 ? std::min(size, size_t(length)) : size;
    modbus::Request request;
    if (modbus::ParseTcpRequest(data, n, request) == modbus::ParseStatus::Ok) {
        if (modbus::TcpFrame(request.transactionId, request.unit, request.pdu) != fuzz::bytesOf(data, n))
            std::abort();
    }
}

void checkReply(FuzzedDataProvider& in)
{
    modbus::Expectation expect;
    expect.framing = in.ConsumeBool() ? modbus::Framing::Tcp : modbus::Framing::Rtu;
    expect.slave = in.ConsumeIntegral<uint8_t>();
    expect.function = in.PickValueInArray({uint8_t(3), uint8_t(4), uint8_t(16), uint8_t(25), uint8_t(26),
                                           uint8_t(27), uint8_t(28), in.ConsumeIntegral<uint8_t>()});
    expect.transactionId = in.ConsumeIntegral<uint16_t>();
    expect.dataBytes = 4 * in.ConsumeIntegralInRange<int>(0, 62);
    const std::vector<uint8_t> reply = in.ConsumeRemainingBytes<uint8_t>();
    const size_t normal = modbus::ReadReplySize(expect.framing, expect.dataBytes);
    (void)modbus::ReplyLength(expect.framing, reply.data(), reply.size(), normal);
    const modbus::ReplyCheck read = modbus::CheckReadReply(expect, reply.data(), reply.size());
    if (read.ok() && reply.size() < normal)
        std::abort();   // the caller copies `normal` bytes of data out of an accepted reply
    (void)modbus::ReplyStatusText(read.status, read.exceptionCode);
    const modbus::ReplyCheck shortCheck = modbus::CheckShortReply(expect, reply.data(), reply.size());
    if (shortCheck.ok() && reply.size() < modbus::ShortReplySize())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::init();
    (void)ready;
    if (size == 0)
        return 0;
    const uint8_t mode = data[0] % 3;
    ++data;
    --size;
    switch (mode) {
    case 0: checkRtuRequest(data, size); break;
    case 1: checkTcpRequest(data, size); break;
    default: {
        FuzzedDataProvider in(data, size);
        checkReply(in);
        break;
    }
    }
    return 0;
}
