#include "sim/sim2930_device.h"

#include "params/param_file.h"
#include "sim/sim_modbus.h"

#include <QStringList>

namespace sim2930 {
namespace {

using simmb::be16;
using simmb::putBe16;

constexpr uint8_t kReadHolding = modbus::ReadHolding;
constexpr uint8_t kReadInput = modbus::ReadInput;
constexpr uint8_t kWriteMultiple = modbus::WriteMultiple;
constexpr uint8_t kBlockWrite = modbus::BlockWrite;
constexpr uint8_t kTransferToDsp = modbus::DspTransfer;
constexpr uint8_t kStopDsp = modbus::DspStop;
constexpr uint8_t kStartDsp = modbus::DspStart;
constexpr uint8_t IllegalFunction = modbus::IllegalFunction;
constexpr uint8_t IllegalAddress = modbus::IllegalDataAddress;
constexpr uint8_t IllegalValue = modbus::IllegalDataValue;
constexpr uint8_t DeviceFailure = modbus::ServerDeviceFailure;

constexpr int kMaxReadRegisters = 125;
constexpr int kMaxWriteRegisters = 123;
constexpr int kMaxBlockWriteRegisters = 127;   // what a one-byte byte count carries
constexpr int kMaxTcpLength = 254;             // unit id + the largest PDU

QByteArray exceptionPdu(uint8_t function, uint8_t code)
{
    return modbus::ExceptionPdu(function, code);
}

// Both ranges include their ends: first 939 with count 2 covers 939 and 940.
bool overlaps(int first, int count, int lo, int hi) { return first <= hi && first + count - 1 >= lo; }

}

Device::Device(bool plus, sim::LinkKind link, uint64_t seed)
    : m_regs(plus), m_link(link), m_live(seed)
{
    setAddress(m_regs.integer(map::HostId));
}

void Device::setAddress(int address)
{
    if (address < 1 || address > 247)
        address = 1;
    m_address = address;
    m_regs.setWord(map::HostId, uint32_t(address));
}

QString Device::model() const { return modelName(m_regs.plus() ? ModelCode::M2930Plus : ModelCode::M2930); }

void Device::note(const QString& text) const
{
    if (m_note)
        m_note(text);
}

// Judges the start of the buffer and consumes nothing itself; the second result field is the
// number of bytes the verdict covers, 0 while the end is unknown.
sim::FrameScan Device::scan(QByteArrayView p) const
{
    using sim::FrameScan;
    if (m_link == sim::LinkKind::Tcp) {
        if (p.size() < 7)
            return {FrameScan::NeedMore, 0};
        const int length = be16(p, 4);
        // A header that makes no sense leaves no way to find the next frame, so the whole buffer
        // is given up.
        if (be16(p, 2) != 0 || length < 2 || length > kMaxTcpLength)
            return {FrameScan::Garbage, p.size()};
        // The length field counts from the unit id on, after six header bytes: a read request has
        // length 6 and takes 12 bytes in all.
        const qsizetype total = 6 + length;
        return p.size() >= total ? FrameScan{FrameScan::Complete, total} : FrameScan{FrameScan::NeedMore, 0};
    }
    if (p.size() < 2)
        return {FrameScan::NeedMore, 0};
    qsizetype total = 0;
    switch (uint8_t(p[1])) {
    case kReadHolding:
    case kReadInput:
    case kTransferToDsp:
    case kStopDsp:
    case kStartDsp:
        // Address, function, four bytes of arguments or key, and two of CRC.
        total = 8;
        break;
    case kWriteMultiple:
    case kBlockWrite:
        if (p.size() < 7)
            return {FrameScan::NeedMore, 0};
        // Seven bytes up to and including the byte count, then the data and the CRC: two registers
        // make 9 + 4 = 13.
        total = 9 + uint8_t(p[6]);
        break;
    default:
        // Only the line's silence ends a request of a function we do not know.
        return {FrameScan::UntilIdle, 0};
    }
    return p.size() >= total ? FrameScan{FrameScan::Complete, total} : FrameScan{FrameScan::NeedMore, 0};
}

// Gives the PDU and what seal needs for the reply, or nullopt for a frame to be met with silence.
// Address 0 passes on a serial line alone, as a broadcast.
std::optional<Device::Envelope> Device::open(QByteArrayView r) const
{
    Envelope env;
    if (m_link == sim::LinkKind::Tcp) {
        if (r.size() < 8 || be16(r, 2) != 0 || be16(r, 4) != r.size() - 6)
            return std::nullopt;
        env.transaction = be16(r, 0);
        env.address = uint8_t(r[6]);
        env.pdu = r.sliced(7);
        if (env.address != m_address)
            return std::nullopt;
        return env;
    }
    // A serial slave ignores frames with a bad CRC and frames for others.
    if (r.size() < 4 || !simmb::crcOk(r))
        return std::nullopt;
    env.address = uint8_t(r[0]);
    if (env.address != 0 && env.address != m_address)
        return std::nullopt;
    // Leaves out the address in front and the CRC behind: 8 bytes become a PDU of 5.
    env.pdu = r.sliced(1, r.size() - 3);
    return env;
}

QByteArray Device::seal(const Envelope& env, QByteArrayView pdu) const
{
    if (m_link == sim::LinkKind::Tcp)
        return simmb::tcpFrame(env.transaction, env.address, pdu);
    return simmb::rtuFrame(env.address, pdu);
}

QByteArray Device::serve(QByteArrayView request)
{
    const auto env = open(request);
    if (!env)
        return {};
    const bool broadcast = m_link == sim::LinkKind::Serial && env->address == 0;
    if (broadcast) {
        // A broadcast acts on writes only and is never answered.
        const uint8_t fn = env->pdu.isEmpty() ? 0 : uint8_t(env->pdu[0]);
        if (fn == kWriteMultiple || fn == kBlockWrite)
            handle(env->pdu);
        return {};
    }
    return seal(*env, handle(env->pdu));
}

// Refuses the request without running handle, so registers and clock stay as they were. Frames
// that serve would leave unanswered, and broadcasts, get no exception either.
QByteArray Device::exceptionReply(QByteArrayView request) const
{
    const auto env = open(request);
    if (!env || env->pdu.isEmpty() || (m_link == sim::LinkKind::Serial && env->address == 0))
        return {};
    return seal(*env, exceptionPdu(uint8_t(env->pdu[0]), DeviceFailure));
}

void Device::corruptCheck(QByteArray& reply) const
{
    if (reply.isEmpty())
        return;
    if (m_link == sim::LinkKind::Tcp) {
        // Modbus TCP carries no checksum; the transaction id is what ties
        // a reply to its request.
        if (reply.size() >= 2) {
            // Inverting the high byte makes the id differ from the request's, whatever it was.
            reply[0] = char(~uint8_t(reply[0]));
            reply[1] = char(uint8_t(reply[1]) ^ 0x5A);
        }
        return;
    }
    reply[reply.size() - 1] = char(uint8_t(reply[reply.size() - 1]) ^ 0xFF);
}

void Device::misaddress(QByteArray& reply) const
{
    // The next address up, with 247 wrapping to 1: a reply from device 5 claims to come from 6.
    const auto other = [this](uint8_t a) { return uint8_t(a == 247 ? 1 : (a + 1 == m_address ? a + 2 : a + 1)); };
    if (m_link == sim::LinkKind::Tcp) {
        if (reply.size() > 6)
            reply[6] = char(other(uint8_t(reply[6])));
        return;
    }
    if (reply.size() < 3)
        return;
    reply[0] = char(other(uint8_t(reply[0])));
    // The CRC is made anew so that the wrong address is the reply's one flaw; with the old CRC the
    // master would drop it as damaged.
    reply.chop(2);
    simmb::appendCrc(reply);
}

int Device::commandOf(QByteArrayView request) const
{
    const qsizetype fnAt = m_link == sim::LinkKind::Tcp ? 7 : 1;
    return request.size() > fnAt ? int(uint8_t(request[fnAt])) : -1;
}

QString Device::describe(QByteArrayView request) const
{
    QByteArray shown = request.toByteArray();
    // The key of a privileged command follows the function code.
    const qsizetype fnAt = m_link == sim::LinkKind::Tcp ? 7 : 1;
    if (shown.size() >= fnAt + 1 + 4) {
        const uint8_t fn = uint8_t(shown[fnAt]);
        if (fn == kTransferToDsp || fn == kStopDsp || fn == kStartDsp) {
            // Split at the spaces, each part is one byte, so byte positions serve as list indexes.
            QStringList parts = QString::fromLatin1(shown.toHex(' ')).split(u' ');
            for (qsizetype i = fnAt + 1; i < fnAt + 5; ++i)
                parts[i] = QStringLiteral("**");
            return parts.join(u' ');
        }
    }
    return QString::fromLatin1(shown.toHex(' '));
}

// Functions reserved for the plus model break out of the switch and end as IllegalFunction, just
// like unknown ones.
QByteArray Device::handle(QByteArrayView pdu)
{
    if (pdu.isEmpty())
        return exceptionPdu(0, IllegalFunction);
    const uint8_t fn = uint8_t(pdu[0]);
    switch (fn) {
    case kReadHolding: return readHolding(pdu);
    case kReadInput: return readInput(pdu);
    case kWriteMultiple: return write(pdu, false);
    case kBlockWrite:
        if (m_regs.plus())
            return write(pdu, true);
        break;
    case kTransferToDsp:
    case kStopDsp:
    case kStartDsp:
        if (m_regs.plus())
            return privileged(pdu);
        break;
    default:
        break;
    }
    return exceptionPdu(fn, IllegalFunction);
}

QByteArray Device::readHolding(QByteArrayView pdu)
{
    const uint8_t fn = uint8_t(pdu[0]);
    if (pdu.size() != 5)
        return exceptionPdu(fn, IllegalValue);
    const int first = be16(pdu, 1) + 1;
    const int count = be16(pdu, 3);
    if (count < 1 || count > kMaxReadRegisters)
        return exceptionPdu(fn, IllegalValue);
    if (!m_regs.isHolding(first, count))
        return exceptionPdu(fn, IllegalAddress);

    const ClockWords clock = m_clock.read(m_now());
    m_regs.setWord(map::Clock, clock.date);
    m_regs.setWord(map::Clock + 1, clock.time);

    QByteArray out;
    out.append(char(fn));
    out.append(char(2 * count));
    for (int r = first; r < first + count; ++r)
        putBe16(out, m_regs.reg16(r));
    return out;
}

QByteArray Device::readInput(QByteArrayView pdu)
{
    const uint8_t fn = uint8_t(pdu[0]);
    if (pdu.size() != 5)
        return exceptionPdu(fn, IllegalValue);
    const int first = be16(pdu, 1) + 1;
    const int count = be16(pdu, 3);
    if (count < 1 || count > kMaxReadRegisters)
        return exceptionPdu(fn, IllegalValue);
    if (first + count - 1 > map::input::Registers)
        return exceptionPdu(fn, IllegalAddress);

    const QDateTime now = m_now();
    if (!m_start.isValid())
        m_start = now;
    const auto values = m_live.sample(m_regs, double(m_start.msecsTo(now)) / 1000.0);
    QByteArray out;
    out.append(char(fn));
    out.append(char(2 * count));
    for (int r = first; r < first + count; ++r) {
        const uint32_t v = values[size_t((r - 1) / 2)];
        putBe16(out, uint16_t((r - 1) % 2 == 0 ? v & 0xFFFF : v >> 16));
    }
    return out;
}

QByteArray Device::write(QByteArrayView pdu, bool block)
{
    const uint8_t fn = uint8_t(pdu[0]);
    if (pdu.size() < 6)
        return exceptionPdu(fn, IllegalValue);
    const int first = be16(pdu, 1) + 1;
    const int count = be16(pdu, 3);
    const int bytes = uint8_t(pdu[5]);
    const int limit = block ? kMaxBlockWriteRegisters : kMaxWriteRegisters;
    if (count < 1 || count > limit || bytes != 2 * count || pdu.size() != 6 + bytes)
        return exceptionPdu(fn, IllegalValue);
    if (!m_regs.isWritable(first, count))
        return exceptionPdu(fn, IllegalAddress);

    // Apply to a copy first so that a rejected value changes nothing.
    Registers next = m_regs;
    for (int i = 0; i < count; ++i)
        next.setReg16(first + i, be16(pdu, 6 + 2 * i));

    const int hostReg = map::HostIdRegister;
    if (overlaps(first, count, hostReg, hostReg + 1)) {
        const int32_t host = next.integer(map::HostId);
        if (host < 1 || host > 247)
            return exceptionPdu(fn, IllegalValue);
    }
    const int clockReg = map::ClockRegister;
    if (overlaps(first, count, clockReg, clockReg + 3)) {
        if (!m_clock.set({next.word(map::Clock), next.word(map::Clock + 1)}, m_now()))
            return exceptionPdu(fn, IllegalValue);
    }

    m_regs = next;
    for (int s = 0; s < kSectionCount; ++s) {
        const int v = sectionField(s, offsetof(SectionParams, SectionVolume));
        if (overlaps(first, count, reg(v), reg(v) + 1))
            m_live.setSectionVolume(s, m_regs.real(v));
    }
    if (overlaps(first, count, hostReg, hostReg + 1) && m_regs.integer(map::HostId) != m_address) {
        m_address = m_regs.integer(map::HostId);
        note(QStringLiteral("host id now %1").arg(m_address));
    }
    if (m_changed)
        m_changed();

    QByteArray out;
    out.append(char(fn));
    putBe16(out, uint16_t(first - 1));
    putBe16(out, uint16_t(count));
    return out;
}

QByteArray Device::privileged(QByteArrayView pdu)
{
    const uint8_t fn = uint8_t(pdu[0]);
    // The PDU must be the function code and the key, nothing more. A wrong length and a wrong key
    // get the same exception.
    if (pdu.size() != 5 || pdu.sliced(1) != QByteArrayView(m_key))
        return exceptionPdu(fn, IllegalValue);
    switch (fn) {
    case kStopDsp:
        m_dspRunning = false;
        note(QStringLiteral("dsp: stopped"));
        break;
    case kStartDsp:
        m_dspRunning = true;
        note(QStringLiteral("dsp: running"));
        break;
    // handle passes on three functions, so what remains here is the transfer.
    default:
        ++m_transfers;
        note(QStringLiteral("dsp: parameters transferred (%1)").arg(m_transfers));
        break;
    }
    // Success is reported by echoing the request's PDU.
    return pdu.toByteArray();
}

}
