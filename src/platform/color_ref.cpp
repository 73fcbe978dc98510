/*
 * Packs and unpacks by shifting, red lowest: 0x00FF8000 is red 0, green 128, blue 255.
 */
#include "platform/color_ref.h"

QColor colorFromRef(uint32_t ref)
{
    return QColor(int(ref & 0xFFu), int((ref >> 8) & 0xFFu), int((ref >> 16) & 0xFFu));
}

uint32_t refFromColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return uint32_t(rgb.red()) | (uint32_t(rgb.green()) << 8) | (uint32_t(rgb.blue()) << 16);
}
