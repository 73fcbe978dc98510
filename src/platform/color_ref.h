#pragma once
// Colours as stored in files and settings: COLORREF 0x00BBGGRR.
#include <QColor>
#include <cstdint>

// The top byte of a COLORREF is not a colour; it is ignored.
QColor colorFromRef(uint32_t ref);
// Alpha is dropped; the result always has a zero top byte.
uint32_t refFromColor(const QColor& color);
