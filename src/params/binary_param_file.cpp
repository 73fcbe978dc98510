/*
 * Moves a ParameterSet to and from a file that holds a 4-byte little-endian model code followed by
 * the set's raw image. Loading checks the open, the seek, the code, the read error and the length
 * in that order and changes the set only after the last check. Saving puts the new content
 * together in a SaveFile, taking the bytes before and after the written block from the existing
 * file, and commits only when each piece went through. Load and save failures go to
 * host().message() as well as into the false result, while binaryFileModel stays silent.
 */
#include "params/binary_param_file.h"

#include "base/regular_file.h"
#include "base/save_file.h"
#include "platform/host.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// errno wins over Qt's own error number, so a leftover value would be shown as the cause;
// loadBinary therefore zeroes it before it seeks and reads.
int causeOf(const QFileDevice& file)
{
    return errno != 0 ? errno : int(file.error());
}

void tell(const char* format, int code, const QString& path)
{
    // The path is put in last, so a "%1" within a file name is not taken for a placeholder.
    host().message(QString::fromLatin1(format).arg(code).arg(path));
}

} // namespace

std::optional<int32_t> binaryFileModel(const QString& path)
{
    QFile file;
    if (!OpenRegularFile(file, path))
        return std::nullopt;
    const QByteArray head = file.read(4);
    if (head.size() != 4)
        return std::nullopt;
    // Any four bytes pass as a code here; callers check the number with isValidModelCode before
    // casting it to ModelCode.
    return qFromLittleEndian<int32_t>(head.constData());
}

bool loadBinary(ParameterSet& set, ModelCode model, const QString& path, qint64 offset)
{
    QFile file;
    errno = 0;
    if (!OpenRegularFile(file, path)) {
        tell("Error code %1 encountered opening file\n%2", errno, path);
        return false;
    }
    errno = 0;
    if (offset < 0 || !file.seek(offset)) {
        tell("Error code %1 encountered reading file\n%2", causeOf(file), path);
        return false;
    }
    const QByteArray head = file.read(4);
    // A file too short to hold a code, even an empty one, gets the same message as one with
    // another model's code.
    if (head.size() != 4 || qFromLittleEndian<int32_t>(head.constData()) != int32_t(model)) {
        host().message(QStringLiteral("Parameter file is not for this model type"));
        return false;
    }
    errno = 0;
    const QByteArray image = file.read(set.imageSize());
    // Tested before the length, because a failed read also comes back short and would otherwise be
    // reported as an incomplete file.
    if (file.error() != QFileDevice::NoError) {
        tell("Error code %1 encountered reading file\n%2", causeOf(file), path);
        return false;
    }
    if (image.size() != set.imageSize()) {
        host().message(QStringLiteral("Parameter file is incomplete\n%1").arg(path));
        return false;
    }
    set.setImage(std::as_bytes(std::span(image.constData(), size_t(image.size()))));
    if (set.family() == Family::F2930) {
        MeterInfo info = set.info();
        // The unsigned cast lets one comparison catch both ends: -1 becomes 4294967295 and is
        // reset to 0 just as 4 is.
        if (static_cast<uint32_t>(info.ISMode) > 3)
            info.ISMode = 0;
        set.setInfo(info);
    }
    return true;
}

bool saveBinary(const ParameterSet& set, ModelCode model, const QString& path, qint64 offset)
{
    // The loader turns a mode outside its choices into 0, so such a file
    // would not read back as it was saved.
    const int32_t mode = set.info().ISMode;
    if (set.family() == Family::F2930 && static_cast<uint32_t>(mode) > 3) {
        host().message(QStringLiteral("IS/Non-IS/Burst = %1 is none of its choices (0 to 3): not saved\n%2")
                           .arg(mode)
                           .arg(path));
        return false;
    }
    // The new file is the old one with the code and image written over it at
    // `offset`, so whatever an existing file holds around them stays.
    QFile old;
    const bool hadFile = QFileInfo(path).isFile();
    errno = 0;
    if (hadFile && !OpenRegularFile(old, path)) {
        tell("Error code %1 encountered opening file\n%2", errno, path);
        return false;
    }
    const qint64 oldSize = hadFile ? old.size() : 0;
    // An offset equal to the old size appends, but a larger one would leave a gap with no bytes to
    // fill it. Without an existing file only offset 0 passes.
    if (offset < 0 || offset > oldSize) {
        tell("Error code %1 writing file\n%2", EINVAL, path);
        return false;
    }
    QByteArray head(4, '\0');
    qToLittleEndian<int32_t>(int32_t(model), head.data());
    const std::span<const std::byte> image = set.image();
    head.append(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));

    SaveFile file(path);
    if (!file.open()) {
        tell("Error code %1 encountered opening file\n%2", file.error(), path);
        return false;
    }
    // Kept apart from file.error() so that the message below can name a failed read of the old
    // file rather than the state of the new one.
    int readError = 0;
    auto copyOld = [&](qint64 from, qint64 to) {
        if (from >= to)
            return true;
        if (!old.seek(from)) {
            readError = causeOf(old);
            return false;
        }
        for (qint64 at = from; at < to;) {
            const QByteArray chunk = old.read(std::min<qint64>(to - at, 1 << 16));
            // Nothing read before `to` means an error or a file that has become shorter; without
            // this exit `at` would stop advancing and the loop would not end. EIO serves where Qt
            // reports no error.
            if (chunk.isEmpty()) {
                readError = old.error() != QFileDevice::NoError ? causeOf(old) : EIO;
                return false;
            }
            if (!file.write(chunk))
                return false;
            at += chunk.size();
        }
        return true;
    };
    // With offset 0 and an image of 1000 bytes the tail starts at 1004, so an old file of 1500
    // bytes keeps its bytes 1004 to 1499.
    const qint64 tail = offset + head.size();
    bool ok = copyOld(0, offset) && file.write(head);
    if (ok && oldSize > tail)
        ok = copyOld(tail, oldSize);
    if (!ok || !file.commit()) {
        file.cancel();
        tell("Error code %1 writing file\n%2", readError != 0 ? readError : file.error(), path);
        return false;
    }
    return true;
}
