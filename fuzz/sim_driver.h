#pragma once
// Feeds fuzzed bytes to a simulated meter the way pelion-sim's transports
// do: bytes arrive in chunks, scan() says what the buffer starts with, each
// complete request is served (or answered by the fault layer's exception
// reply, then damaged), a request of unknown length is served once the line
// goes quiet, and what is left over is dropped.
#include "sim/sim_device.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

namespace fuzz {

inline void serveOne(sim::SimDevice& device, const QByteArray& request, uint8_t faults)
{
    (void)device.describe(request);
    QByteArray reply = (faults & 1) ? device.exceptionReply(request) : device.serve(request);
    if (!reply.isEmpty() && (faults & 2))
        device.corruptCheck(reply);
    if (!reply.isEmpty() && (faults & 4))
        device.misaddress(reply);
}

inline void drive(sim::SimDevice& device, FuzzedDataProvider& in, bool stream)
{
    QByteArray pending;
    while (in.remaining_bytes() > 0) {
        const uint8_t faults = in.ConsumeIntegral<uint8_t>();
        const size_t chunk = in.ConsumeIntegralInRange<size_t>(1, 512);
        const std::string bytes = in.ConsumeBytesAsString(chunk);
        pending.append(bytes.data(), qsizetype(bytes.size()));
        bool waitIdle = false;
        while (!pending.isEmpty() && !waitIdle) {
            const sim::FrameScan scan = device.scan(pending);
            switch (scan.status) {
            case sim::FrameScan::Complete:
                if (scan.length < 1 || scan.length > pending.size())
                    std::abort();   // a complete request lies inside what arrived
                serveOne(device, pending.left(scan.length), faults);
                pending.remove(0, scan.length);
                break;
            case sim::FrameScan::Garbage:
                if (stream) {
                    pending.clear();
                } else {
                    pending.remove(0, std::clamp<qsizetype>(scan.length, 1, pending.size()));
                }
                break;
            case sim::FrameScan::UntilIdle:
                // The line goes quiet when the next chunk says so.
                if (faults & 8) {
                    serveOne(device, pending, faults);
                    pending.clear();
                }
                waitIdle = true;
                break;
            case sim::FrameScan::NeedMore:
                waitIdle = true;
                break;
            }
        }
        if (pending.size() > 4096)
            pending.clear();
    }
}

}  // namespace fuzz
