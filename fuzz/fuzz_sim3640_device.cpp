// The simulated 3640: block-protocol frames and item payloads of arbitrary
// bytes, served in order so that writes reach later reads; or a state file of
// arbitrary content loaded the way --state loads it.
#include "fuzz_support.h"
#include "sim_driver.h"

#include "sim/sim3640_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::init();
    (void)ready;
    FuzzedDataProvider in(data, size);
    const uint8_t setup = in.ConsumeIntegral<uint8_t>();
    sim3640::Device device;
    device.setTimeSource([] { return 1710505800.0; });
    if (setup & 1) {
        const QString path = fuzz::scratchPath(QStringLiteral("state.acd"));
        const std::string bytes = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 8192));
        if (!fuzz::writeFile(path, QByteArray(bytes.data(), qsizetype(bytes.size()))))
            return 0;
        QString error;
        (void)device.loadStateFile(path, &error);
    }
    fuzz::drive(device, in, setup & 2);
    return 0;
}
