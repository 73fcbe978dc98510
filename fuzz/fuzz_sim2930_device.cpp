// The simulated 2930 / 2930+ meter over both framings: request scanning and
// serving of arbitrary bytes, with the fault hooks on every reply.
#include "fuzz_support.h"
#include "sim_driver.h"

#include "sim/sim2930_device.h"

#include <QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::init();
    (void)ready;
    FuzzedDataProvider in(data, size);
    const uint8_t setup = in.ConsumeIntegral<uint8_t>();
    const bool plus = setup & 1;
    const bool tcp = setup & 2;
    sim2930::Device device(plus, tcp ? sim::LinkKind::Tcp : sim::LinkKind::Serial, 7);
    const QDateTime fixed(QDate(2024, 3, 15), QTime(12, 30, 0), Qt::UTC);
    device.setTimeSource([fixed] { return fixed; });
    if (setup & 4)
        device.setAddress(in.ConsumeIntegral<uint8_t>());
    fuzz::drive(device, in, tcp);
    return 0;
}
