/*
 * Shifts the octets down in turn; the top one needs no mask since the word is unsigned.
 */
#include "base/ip_address.h"

QString ipAddressText(uint32_t a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}
