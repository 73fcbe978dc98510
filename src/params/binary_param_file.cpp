#include "params/binary_param_file.h"

#include "platform/host.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cerrno>

namespace {

int causeOf(const QFileDevice& file)
{
    return errno != 0 ? errno : int(file.error());
}

void tell(const char* format, int code, const QString& path)
{
    host().message(QString::fromLatin1(format).arg(code).arg(path));
}

} // namespace

std::optional<int32_t> binaryFileModel(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(4);
    if (head.size() != 4)
        return std::nullopt;
    return qFromLittleEndian<int32_t>(head.constData());
}

bool loadBinary(ParameterSet& set, ModelCode model, const QString& path, qint64 offset)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        tell("Error code %1 encountered opening file\n%2", causeOf(file), path);
        return false;
    }
    errno = 0;
    if (offset < 0 || !file.seek(offset)) {
        tell("Error code %1 encountered reading file\n%2", causeOf(file), path);
        return false;
    }
    const QByteArray head = file.read(4);
    if (head.size() != 4 || qFromLittleEndian<int32_t>(head.constData()) != int32_t(model)) {
        host().message(QStringLiteral("Parameter file is not for this model type"));
        return false;
    }
    errno = 0;
    const QByteArray image = file.read(set.imageSize());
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
        if (static_cast<uint32_t>(info.ISMode) > 3)
            info.ISMode = 0;
        set.setInfo(info);
    }
    return true;
}

bool saveBinary(const ParameterSet& set, ModelCode model, const QString& path, qint64 offset)
{
    // The new file starts as a copy of the old one, so bytes beyond the image stay.
    QByteArray bytes;
    QFile old(path);
    errno = 0;
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly)) {
            tell("Error code %1 encountered opening file\n%2", causeOf(old), path);
            return false;
        }
        bytes = old.readAll();
        if (old.error() != QFileDevice::NoError) {
            tell("Error code %1 encountered opening file\n%2", causeOf(old), path);
            return false;
        }
        old.close();
    }
    if (offset < 0 || offset > bytes.size()) {
        tell("Error code %1 writing file\n%2", EINVAL, path);
        return false;
    }
    const std::span<const std::byte> image = set.image();
    const qint64 end = offset + 4 + qint64(image.size());
    if (bytes.size() < end)
        bytes.resize(end);
    qToLittleEndian<int32_t>(int32_t(model), bytes.data() + offset);
    std::memcpy(bytes.data() + offset + 4, image.data(), image.size());

    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        tell("Error code %1 encountered opening file\n%2", causeOf(file), path);
        return false;
    }
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const int code = causeOf(file);
        file.cancelWriting();
        tell("Error code %1 writing file\n%2", code, path);
        return false;
    }
    return true;
}
