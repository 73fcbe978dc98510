#include "sim/sim_modbus.h"

#include "meter/modbus_frame.h"

// The CRC and the two framings are the program's own pure code; only the
// request handling is the simulator's.
namespace simmb {

uint16_t crc16(QByteArrayView bytes)
{
    return ComputeCrc16(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size()));
}

void appendCrc(QByteArray& frame)
{
    const uint16_t crc = crc16(frame);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
}

bool crcOk(QByteArrayView frame)
{
    return modbus::RtuCrcOk(reinterpret_cast<const uint8_t*>(frame.data()), size_t(frame.size()));
}

QByteArray rtuFrame(uint8_t address, QByteArrayView pdu)
{
    return modbus::RtuFrame(address, pdu.toByteArray());
}

QByteArray tcpFrame(uint16_t transaction, uint8_t unit, QByteArrayView pdu)
{
    return modbus::TcpFrame(transaction, unit, pdu.toByteArray());
}

}
