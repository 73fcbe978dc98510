/*
 * Builds the whole 32-bit bitmap in memory and only then opens the target, so a failed conversion
 * leaves the disk alone. SavePictureAsBmp describes the dialog and hands WriteBmpFile to
 * SaveThroughHost as a callback, which receives the path and a place for the error text.
 */
#include "widgets/picture_file.h"

#include "base/file_utils.h"
#include "base/save_file.h"
#include "platform/host.h"

#include <QtEndian>

namespace {

void putLe16(QByteArray& out, uint16_t v)
{
    const uint16_t le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 2);
}

void putLe32(QByteArray& out, uint32_t v)
{
    const uint32_t le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

} // namespace

bool WriteBmpFile(const QImage& image, const QString& path, QString* error)
{
    // Four bytes per pixel make each row a multiple of four bytes long, so the rows need no
    // padding.
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull()) {
        if (error)
            *error = QStringLiteral("Not able to allocate bitmap resource");
        return false;
    }
    const uint32_t rowBytes = uint32_t(pixels.width()) * 4;
    // A 100 by 50 picture has rows of 400 bytes, 20000 bytes of pixels and a file size field of
    // 20054.
    const uint32_t dataBytes = rowBytes * uint32_t(pixels.height());
    QByteArray out;
    out.reserve(int(54 + dataBytes));
    out.append("BM", 2);
    putLe32(out, 54 + dataBytes);
    putLe32(out, 0);
    putLe32(out, 54);
    putLe32(out, 40);
    putLe32(out, uint32_t(pixels.width()));
    // The cast keeps the two's complement bits: a height of 50 is stored as 0xFFFFFFCE, which
    // reads back as -50.
    putLe32(out, uint32_t(-pixels.height()));   // top-down rows
    putLe16(out, 1);
    putLe16(out, 32);
    putLe32(out, 0);                             // BI_RGB
    putLe32(out, dataBytes);
    putLe32(out, 0);
    putLe32(out, 0);
    putLe32(out, 0);
    putLe32(out, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb p = line[x];
            // The bitmap stores blue first; the fourth byte is unused and stays zero.
            const char bgra[4] = {char(qBlue(p)), char(qGreen(p)), char(qRed(p)), 0};
            out.append(bgra, 4);
        }
    }
    SaveFile file(path);
    if (!file.open()) {
        if (error)
            *error = QStringLiteral("Unable to open file: %1").arg(path);
        return false;
    }
    if (!file.write(out) || !file.commit()) {
        if (error)
            *error = QStringLiteral("Unable to write file: %1 (cause %2)").arg(path).arg(file.error());
        return false;
    }
    return true;
}

bool SavePictureAsBmp(const QImage& image)
{
    FileChoice request;
    request.title = QStringLiteral("Save As");
    request.filter = QStringLiteral("Bitmap Files (*.bmp)|*.bmp||");
    request.defaultExtension = QStringLiteral("bmp");
    // The image is captured by reference, so the callback is valid only while this call runs.
    return SaveThroughHost(request, [&](const QString& path, QString* error) { return WriteBmpFile(image, path, error); });
}
