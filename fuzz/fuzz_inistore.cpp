// The settings store: any file content read by every getter, then a Set of a
// key and value taken from the input. Whatever a Set stores, the matching
// Get gives back; a refused Set leaves the file as it was.
#include "fuzz_support.h"

#include "base/inistore.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QFile>
#include <cmath>
#include <cstdlib>

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one compare equal in
// the checks below.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::init();
    (void)ready;
    FuzzedDataProvider in(data, size);
    // The limits of 24, 24 and 64 count input bytes, before the UTF-8 decoding.
    const QString group = QString::fromUtf8(in.ConsumeRandomLengthString(24));
    const QString key = QString::fromUtf8(in.ConsumeRandomLengthString(24));
    const QString value = QString::fromUtf8(in.ConsumeRandomLengthString(64));
    const int bufferSize = in.ConsumeIntegralInRange<int>(0, 80);
    const uint8_t action = in.ConsumeIntegral<uint8_t>();
    const std::string content = in.ConsumeRemainingBytesAsString();

    const QString path = fuzz::scratchPath(QStringLiteral("fuzz.set"));
    if (!fuzz::writeFile(path, QByteArray(content.data(), qsizetype(content.size()))))
        return 0;

    QString cut;
    const int length = GetString(group, key, QStringLiteral("dflt"), cut, bufferSize, path);
    // The length is in UTF-8 bytes of the cut text, not in QString characters. With a bufferSize
    // of 5 it may be 4 at most; with 0 no upper bound is checked, but length and text must still
    // agree.
    if (length < 0 || (bufferSize > 0 && length > bufferSize - 1) || cut.toUtf8().size() != length)
        std::abort();
    (void)GetString(group, key, QString(), path);
    (void)GetInteger(group, key, -7, path);
    (void)GetFloat(group, key, 0.5f, path);

    // Taken after the getters and right before the Set, so that a difference found below comes
    // from the Set alone.
    const QByteArray before = fileBytes(path);
    switch (action % 3) {
    case 0:
        if (SetString(group, key, value, path)) {
            if (GetString(group, key, QStringLiteral("missing"), path) != value)
                std::abort();
        } else if (fileBytes(path) != before) {
            std::abort();
        }
        break;
    case 1: {
        const int number = int(qHash(value));
        if (SetInteger(group, key, number, path)) {
            // Flipping the lowest bit gives a default that differs from the number, 7 for 6, so an
            // entry that was not stored shows up.
            if (GetInteger(group, key, number ^ 1, path) != number)
                std::abort();
        } else if (fileBytes(path) != before) {
            std::abort();
        }
        break;
    }
    default: {
        // Text that is no number gives 0; "nan" gives a NaN.
        const float number = value.toFloat();
        if (SetFloat(group, key, number, path)) {
            const float back = GetFloat(group, key, 1.0f, path);
            // A NaN is unequal even to itself, so it only has to come back as some NaN. Other
            // values must match bit for bit, which also tells -0 from 0.
            if (std::isnan(number) ? !std::isnan(back) : std::memcmp(&back, &number, sizeof back) != 0)
                std::abort();
        } else if (fileBytes(path) != before) {
            std::abort();
        }
        break;
    }
    }
    return 0;
}
