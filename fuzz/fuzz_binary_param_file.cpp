// The binary parameter file: any file content loaded as each model, the way
// both the program and the CLI pick a reader by extension. A failed load
// leaves the set as it was; a set loaded from a file must print and compare.
#include "fuzz_support.h"

#include "params/binary_param_file.h"
#include "params/param_compare.h"
#include "params/param_file.h"
#include "params/param_printout.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::init();
    (void)ready;
    if (size == 0)
        return 0;
    const ModelCode model = ModelCode(1 + data[0] % 3);
    const QString path = fuzz::scratchPath(QStringLiteral("fuzz.acd"));
    if (!fuzz::writeFile(path, fuzz::bytesOf(data + 1, size - 1)))
        return 0;

    (void)binaryFileModel(path);
    ParameterSet set = ParameterSet::forModel(model);
    set.applyDefaults();
    const std::vector<std::byte> before(set.image().begin(), set.image().end());
    if (!loadBinary(set, model, path)) {
        if (set.image().size() != before.size() || std::memcmp(set.image().data(), before.data(), before.size()) != 0)
            std::abort();   // a refused file must not leave part of itself behind
    } else {
        (void)printoutBlocks(set, model);
        ParameterSet defaults = ParameterSet::forModel(model);
        defaults.applyDefaults();
        (void)compareParameters(defaults, set);
    }

    QString error;
    (void)readParameterFile(path, std::nullopt, error);
    (void)fuzz::takeMessageCount();
    return 0;
}
