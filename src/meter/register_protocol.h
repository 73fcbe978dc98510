#pragma once
// The register protocol of the 2930 family on a CComm: reads and writes of
// 32-bit values (two registers each) and the meter's privileged commands,
// RTU framing on serial and modem links, Modbus TCP on TCP links. Register
// numbers are 1-based; counts are in 32-bit values. Each call makes
// link.m_retries attempts (privileged commands: one), none more once the link
// is closing, and leaves what the last attempt met in link.m_lastReplyStatus /
// m_lastExceptionCode. What differs between the framings is in
// modbus::FramingRules. Callers hold the link's lease for the call.
#include "meter/modbus_frame.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class CComm;

// Function 3 / 4: `count` values from `firstRegister` into `destination`
// (4 × count bytes, host byte order).
bool ReadHoldingValues(CComm& link, int32_t count, int32_t slave, void* destination, int32_t firstRegister);
bool ReadInputValues(CComm& link, int32_t count, int32_t slave, void* destination, int32_t firstRegister);

// Function 16 / 25: `count` values from `source` at `firstRegister`;
// 150 ms between attempts.
bool WriteValues(CComm& link, int32_t count, int32_t firstRegister, int32_t slave, const void* source);
bool WriteBlockValues(CComm& link, int32_t count, int32_t firstRegister, int32_t slave, const void* source);

// Functions 26 (transfer to DSP), 27 (stop DSP), 28 (start DSP): one attempt
// with the privileged key; true when the meter confirms.
bool SendPrivilegedCommand(CComm& link, int32_t function, int32_t slave);
// Callers repeat privileged commands at most this often.
constexpr int kPrivilegedAttempts = 3;

// Wraps the bytes of a serial-style frame that follow its slave and
// function (`dataLength` of them, no CRC) in an MBAP header with the next
// transaction id and sends it with snd_message. The masked range (offsets
// into those data bytes) is hidden in the traffic log.
void SendTcpFrame(CComm& link, uint8_t unit, uint8_t function, const uint8_t* frame, uint32_t dataLength,
                  uint32_t maskOffset = 0, uint32_t maskLength = 0);

// The four-byte privileged key: the one set here, else the setting
// "PrivilegedKey" of the group "RegisterProtocol" in the application's
// settings file (read afresh each time), else modbus::kDefaultPrivilegedKey.
// A setting that is not four characters reads as the default.
QByteArray PrivilegedKey();
constexpr char kPrivilegedKeyGroup[] = "RegisterProtocol";
constexpr char kPrivilegedKeyName[] = "PrivilegedKey";
// Sets the key in-process (empty: back to the setting). A key that is not
// exactly four bytes is refused (false) and the old one stays.
bool SetPrivilegedKey(const QByteArray& key);

// A short explanation of what the last request on the link met, e.g.
// "exception 2 (illegal data address)"; empty after a success.
QString LastRegisterError(const CComm& link);
