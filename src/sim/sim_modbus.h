#pragma once
// Byte helpers of the simulator's Modbus side: big-endian fields, the
// RTU CRC, and the two framings of one protocol data unit.
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace simmb {

inline uint16_t be16(QByteArrayView b, qsizetype at)
{
    return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1]));
}
inline void putBe16(QByteArray& b, uint16_t v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

uint16_t crc16(QByteArrayView bytes);
// Appends the CRC of everything before it, low byte first.
void appendCrc(QByteArray& frame);
bool crcOk(QByteArrayView frame);

// address + pdu + CRC
QByteArray rtuFrame(uint8_t address, QByteArrayView pdu);
// MBAP header (transaction, protocol 0, length, unit) + pdu
QByteArray tcpFrame(uint16_t transaction, uint8_t unit, QByteArrayView pdu);

}
