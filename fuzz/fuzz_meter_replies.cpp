// What a meter sends back, as the program's side takes it: the register
// protocol's reads, writes and privileged commands over RTU and Modbus TCP,
// and the 3640 block protocol's items, log directory, waveforms and log
// blocks. Every block the program transmits is answered by the next piece of
// the input (optionally with the frame's own checks put right, so the bytes
// get past them), in virtual time.
#include "fuzz_support.h"

#include "link/comm.h"
#include "common/fake_link.h"
#include "common/manual_clock.h"
#include "meter/block_protocol.h"
#include "meter/modbus_frame.h"
#include "meter/register_protocol.h"
#include "platform/tick_clock.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

namespace {

// The answer to one transmitted block.
QByteArray answer(FuzzedDataProvider& in, const QByteArray& sent, bool tcp, bool block)
{
    // With the input used up the meter falls silent: an empty answer makes the responder send
    // nothing.
    if (in.remaining_bytes() == 0)
        return {};
    const uint8_t how = in.ConsumeIntegral<uint8_t>();
    QByteArray reply = QByteArray::fromStdString(in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 600)));
    // The block protocol uses only the lowest bit of `how`; the header and CRC repairs below are
    // for the register protocol.
    if (block) {
        if (how & 1)
            reply.prepend(sent);   // the echo the meter starts its answer with
        return reply;
    }
    if (how & 1) {
        // the header of the request, so slave, function and transaction match
        const int head = tcp ? 8 : 2;
        // The header replaces the first bytes of the reply, it is not put before them. A reply
        // shorter than the header becomes the header alone.
        reply = sent.left(head) + reply.mid(head);
        // Bytes 4 and 5 of a Modbus TCP frame hold the count of the bytes after them, high byte
        // first: a reply of 20 bytes gets 14, as 00 0E.
        if (tcp && reply.size() >= 6) {
            const int length = int(reply.size()) - 6;
            reply[4] = char(length >> 8);
            reply[5] = char(length & 0xFF);
        }
    }
    // The last two bytes give way to the CRC of those before them, low byte first, so the length
    // stays the same. Modbus TCP carries no CRC.
    if ((how & 2) && !tcp && reply.size() >= 2) {
        reply.chop(2);
        const uint16_t crc = ComputeCrc16(reinterpret_cast<const uint8_t*>(reply.constData()), size_t(reply.size()));
        reply.append(char(crc & 0xFF));
        reply.append(char(crc >> 8));
    }
    return reply;
}

void registerExchanges(FuzzedDataProvider& in, CComm& link)
{
    std::vector<uint32_t> values(256, 0x5A5A5A5A);
    // The answers come out of the same input as the operations, so long replies can end this loop
    // before six exchanges.
    for (int op = 0; op < 6 && in.remaining_bytes() > 0; ++op) {
        const int count = in.ConsumeIntegralInRange<int>(1, 64);
        const int first = in.ConsumeIntegralInRange<int>(1, 4000);
        // 1 to 247 are the addresses Modbus gives to single slaves; 0 is the broadcast.
        const int slave = in.ConsumeIntegralInRange<int>(1, 247);
        // Mind the argument order: the reads take the slave before the values and `first` last,
        // the writes take `first` and then the slave. All are int, so the compiler accepts a swap.
        switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: (void)ReadHoldingValues(link, count, slave, values.data(), first); break;
        case 1: (void)ReadInputValues(link, count, slave, values.data(), first); break;
        case 2: (void)WriteValues(link, count, first, slave, values.data()); break;
        case 3: (void)WriteBlockValues(link, count, first, slave, values.data()); break;
        default: (void)SendPrivilegedCommand(link, in.ConsumeIntegralInRange<int>(26, 28), slave); break;
        }
        (void)LastRegisterError(link);
    }
}

void blockExchanges(FuzzedDataProvider& in, CComm& link)
{
    // One protocol object serves all the operations, so whatever it keeps from one exchange is
    // there for the next.
    CBlockProtocol proto;
    for (int op = 0; op < 4 && in.remaining_bytes() > 0; ++op) {
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: {
            const int command = in.ConsumeIntegralInRange<int>(block::kFirstCommand, block::kLastCommand);
            const auto row = block::commandRow(command);
            // Sized from the command's row, four bytes to a word: 10 words make 40 bytes. A
            // command with no row, or with a row of no words, gets 4 bytes.
            std::vector<uint8_t> item(row && row->words ? 4 * row->words : 4);
            (void)proto.ReceiveItem(link, command, item);
            break;
        }
        case 1: {
            std::vector<uint8_t> directory(4 * 19);
            (void)proto.ReadLogDirectory(link, directory);
            break;
        }
        case 2: {
            std::vector<uint8_t> wave(4 * 1000);
            (void)proto.ReadWaveform(link, wave, in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>());
            break;
        }
        case 3:
        // Two of the six draws lead here, so log blocks come up twice as often as each other
        // operation.
        case 4: {
            const int words = in.ConsumeIntegralInRange<int>(1, 1200);
            std::vector<uint8_t> data(4 * size_t(words));
            if (in.ConsumeBool())
                (void)proto.ReadLogBlocks(link, in.ConsumeIntegralInRange<int>(0, 1), 0, words, data);
            else
                (void)proto.ReadLogBlock(link, in.ConsumeIntegralInRange<int>(0, 1), 0, words, data);
            break;
        }
        default: {
            std::vector<uint8_t> item(4 * 46, 0x11);
            (void)proto.SendItem(link, block::WriteSystem, item);
            (void)proto.SendRunCommand(link);
            break;
        }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::init();
    (void)ready;
    FuzzedDataProvider in(data, size);
    const uint8_t setup = in.ConsumeIntegral<uint8_t>();
    const bool block = setup & 1;
    // Setup 0 is the register protocol over RTU and 2 over TCP; 1 and 3 are both the block
    // protocol, which ignores the second bit.
    const bool tcp = !block && (setup & 2);

    // Declared outside the inner scope so that it outlives the peer and the link, which are
    // destroyed at the end of that scope.
    ManualClock clock(1000);
    {
        FakeLink peer;
        // Runs while an exchange below is waiting and draws from the same `in`, so the operations
        // and the answers take turns in using up the input. The second argument of the reply is 0,
        // 40, 80 or 120.
        peer.setResponder([&](FakeLink& p, const QByteArray& sent) {
            const QByteArray reply = answer(in, sent, tcp, block);
            if (!reply.isEmpty())
                p.reply(reply, in.ConsumeIntegralInRange<int>(0, 3) * 40);
        });
        CComm link;
        link.m_retries = 2;
        if (link.OpenLink(tcp ? LinkTcpIp : LinkRs232)) {
            if (block)
                blockExchanges(in, link);
            else
                registerExchanges(in, link);
            link.CloseLink();
        }
    }
    (void)fuzz::takeMessageCount();
    return 0;
}
