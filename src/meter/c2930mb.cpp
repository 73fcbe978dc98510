/*
 * Keeps one flowmeter's parameter set in m_params and moves it to and from the meter as 32-bit
 * values in Modbus-style registers, over a link leased from the comm center. Connect opens that
 * link and proves it with a firmware read; requests then go through readHolding, readInput,
 * writeValues and writeBlockValues, which return false once the link is gone. m_received holds
 * what the meter is known to contain, so writes can log their changes against it before they go
 * out and teach it afterwards. Waits inside requests dispatch events, so m_connected can change
 * during a call. Polling fills m_live separately, and the status getters read from there.
 */
#include "meter/c2930mb.h"

#include "base/file_utils.h"
#include "datalog/status_words.h"
#include "link/comm.h"
#include "link/comm_center.h"
#include "meter/connection_probe.h"
#include "meter/connection_text.h"
#include "meter/live_simulation.h"
#include "meter/register_protocol.h"
#include "params/binary_param_file.h"
#include "params/param_printout.h"
#include "params/text_param_file.h"
#include "platform/host.h"
#include "platform/progress.h"
#include "platform/pump.h"

#include <QScopeGuard>
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

namespace {

namespace map = map2930;

// The failure messages of each record group.
struct GroupTexts {
    RecordKind kind;
    // The %d in these texts takes a record number counted from 1. The System texts have none, so
    // numbered() leaves them as they are.
    const char* readFailed;
    const char* writeFailed;
};

constexpr GroupTexts kGroups[] = {
    {RecordKind::System,
     "Unable to retrieve System Parameters from flowmeter\n\nCheck Connections and try again",
     "Unable to send System Parameters to the flowmeter\n\nCheck Connections and try again"},
    {RecordKind::Section,
     "Unable to retrieve parameters for Section %d\n\nCheck cable connections.",
     "Unable to set parameters for Section %d\n\nCheck cable connections."},
    {RecordKind::Path,
     "Unable to retrieve parameters for Path %d\n\nCheck cable connections.",
     "Unable to set parameters for Path %d\n\nCheck cable connections."},
    {RecordKind::Output,
     "Unable to get parameters for Analog Output Channel %d\n\nCheck cable connections.",
     "Unable to set parameters for Analog Output Channel %d\n\nCheck cable connections."},
    {RecordKind::Level,
     "Unable to retrieve parameters for Level Channel %d\n\nCheck cable connections.",
     "Unable to set parameters for Level Channel %d\n\nCheck cable connections."},
    {RecordKind::Relay,
     "Unable to retrieve parameters for Relay %d\n\nCheck cable connections.",
     "Unable to set parameters for Relay %d\n\nCheck cable connections."},
};

// Picks the message row by a linear search. A kind without a row of its own gets the first row,
// the System texts, so the caller has a valid reference in that case too.
const GroupTexts& textsOf(RecordKind kind)
{
    for (const GroupTexts& g : kGroups)
        if (g.kind == kind)
            return g;
    return kGroups[0];
}

// One request carries at most this many 32-bit values.
constexpr int kMaxReadValues = modbus::kMaxReadRegisters / 2;
// A 32-bit value fills two 16-bit registers, hence the division by 2; an odd register limit rounds
// down, so a request cannot go past it. moveBlock checks its sizes against these two limits.
constexpr int kMaxWriteValues = modbus::kMaxWriteRegisters / 2;

// Plain text replacement instead of a printf call, so a text without %d passes through unchanged
// and the table strings are not used as format strings.
QString numbered(const char* text, int number)
{
    return QString::fromLatin1(text).replace(QLatin1String("%d"), QString::number(number));
}

// These four convert between the two float settings of the system record and the small codes of
// MeterInfo. The comparisons are exact, which works because 10, 5, 1 and 0.5 have exact float
// forms. Values outside the list fall into code 2: a clock of 4.0 becomes code 2 and comes back
// from sysClockOf as 2.0.
int clockCodeOf(float sysClock) { return sysClock == 10.0f ? 0 : sysClock == 5.0f ? 1 : 2; }
int outputCodeOf(float scale) { return scale == 1.0f ? 0 : scale == 0.5f ? 1 : 2; }
// The way back from code to value. A code other than 0 or 1 counts as 2, so a damaged code still
// yields 2.0 here and 0.25 in outputScaleOf.
float sysClockOf(int code) { return code == 0 ? 10.0f : code == 1 ? 5.0f : 2.0f; }
float outputScaleOf(int code) { return code == 0 ? 1.0f : code == 1 ? 0.5f : 0.25f; }

}  // namespace

// ApplyDefaults runs here on this class's own version, because a virtual call in a constructor
// does not reach a derived override. A derived class with defaults of its own has to apply them in
// its own constructor.
C2930MB::C2930MB(CCommCenter* commCenter) : CMeter(commCenter)
{
    m_modelCode = static_cast<int32_t>(ModelCode::M2930);
    m_sectionCount = MaxSections;
    m_levelCount = MaxLevels;
    ApplyDefaults();
}

C2930MB::~C2930MB()
{
    // The application disconnects first; this only keeps the comm center
    // from holding a link nobody owns.
    if (m_connected)
        C2930MB::Disconnect();
}

void C2930MB::EncodeClock(const ClockRecord& c, uint32_t words[2])
{
    const map::ClockValues v = map::packClock({c.day, c.month, c.year, c.hours, c.minutes, c.seconds});
    words[0] = v.date;
    words[1] = v.time;
}

// Sets six fields of the record and leaves the others alone. A caller that needs the rest to keep
// its value has to fill the record first, as GetClock does.
void C2930MB::DecodeClock(const uint32_t words[2], ClockRecord& c)
{
    const map::ClockFields f = map::unpackClock({words[0], words[1]});
    c.day = f.day;
    c.month = f.month;
    c.year = f.year;
    c.seconds = f.seconds;
    c.minutes = f.minutes;
    c.hours = f.hours;
}

// Resets the records but not m_paramsValid, m_meterAddress or the connection, so it can run
// without disturbing an open link.
void C2930MB::ApplyDefaults()
{
    m_params.applyDefaults();
    m_readOnNextGet = false;
}

// ---- requests -------------------------------------------------------------

LinkLease C2930MB::lease() const
{
    // An empty lease means there is no link to use. Disconnect clears m_connected before it closes
    // the entry, so a lease asked for from then on comes back empty.
    if (!m_connected || !m_commCenter)
        return {};
    return m_commCenter->Lease(m_linkIndex);
}

void C2930MB::showBadAddress(int32_t address)
{
    host().message(QStringLiteral("Meter address %1 is not valid.\n\nUse a meter address from %2 to %3.")
                       .arg(address).arg(kMinAddress).arg(kMaxAddress));
}

LinkLease C2930MB::requestLease()
{
    // Takes the lease first and checks the address second, so the address message appears just
    // when there is a link to send on. Without a link the caller gets the empty lease and no
    // message box.
    LinkLease held = lease();
    if (held && !validAddress(m_meterAddress)) {
        showBadAddress(m_meterAddress);
        return {};
    }
    return held;
}

// Repeats a failed read until it has made the given number of calls, and stops early when the
// connection went away during a wait. With calls = 2, a first failure on an open link is followed
// by one more request, while a disconnect in between returns false at once. The destination must
// hold count values of 4 bytes.
bool C2930MB::readHolding(int count, int firstRegister, void* destination, int calls)
{
    for (int i = 0; i < calls; ++i) {
        if (onLink([&](CComm& l) { return ReadHoldingValues(l, count, m_meterAddress, destination, firstRegister); }))
            return true;
        if (!m_connected)
            return false;
    }
    return false;
}

bool C2930MB::readInput(int count, int firstRegister, void* destination)
{
    return onLink([&](CComm& l) { return ReadInputValues(l, count, m_meterAddress, destination, firstRegister); });
}

bool C2930MB::writeValues(int count, int firstRegister, const void* source)
{
    return onLink([&](CComm& l) { return WriteValues(l, count, firstRegister, m_meterAddress, source); });
}

bool C2930MB::writeBlockValues(int count, int firstRegister, const void* source)
{
    return onLink([&](CComm& l) { return WriteBlockValues(l, count, firstRegister, m_meterAddress, source); });
}

// Keeps the text as well as showing it: Connect puts the earlier text back after success and shows
// the last one again after a failure.
void C2930MB::status(const QString& text)
{
    m_lastStatus = text;
    host().setStatusText(text);
}

void C2930MB::transferStep(const QString& text)
{
    // m_transfer is set just while ReceiveAll or SendAll runs, so outside them this does nothing.
    // The post-increment passes the number of steps already finished: the first call reports 0 and
    // leaves the counter at 1.
    if (m_transfer)
        m_transfer->step(m_transferDone++, text);
}

// ---- MeterInfo words -----------------------------------------------------

uint32_t C2930MB::infoWord(size_t wordOffset) const
{
    // The offset is in bytes, as offsetof gives it, and must leave four bytes inside MeterInfo.
    // The copy through memcpy gives the raw bits whether the field is an integer or a float.
    const MeterInfo info = m_params.info();
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&info) + wordOffset, 4);
    return v;
}

void C2930MB::storeInfoWord(size_t wordOffset, uint32_t value)
{
    // Changes one 4-byte field by reading the whole record, patching the copy and storing it back,
    // so the neighbouring fields keep their values.
    MeterInfo info = m_params.info();
    std::memcpy(reinterpret_cast<char*>(&info) + wordOffset, &value, 4);
    m_params.setInfo(info);
}

// ---- records ----------------------------------------------------------------

namespace {

// The records a get or set names: one, or the whole group when the index
// equals the count and the group is moved in blocks.
struct RecordRun {
    // The defaults describe a single record at index 0. With all set, first is 0 and n is the size
    // of the group.
    bool all = false;
    int first = 0;
    int n = 1;
};

// Checks a get or set request and turns it into a range of records, or nullopt when it does not
// fit. In a group of 5 that is moved in blocks, index 4 names the last record and needs a buffer
// of one record, index 5 names the whole group and needs exactly 5 records, and index 6 is
// refused. For a group without block requests index 5 is refused too.
std::optional<RecordRun> recordRun(RecordKind kind, int count, int recSize, const void* buffer, int size, int index)
{
    const bool all = map::wholeGroupRequests(kind) > 0 && index == count;
    if (!buffer || index < 0 || (index >= count && !all))
        return std::nullopt;
    // "All records" copies the whole group, so it needs a buffer that holds it.
    if (size != (all ? count * recSize : recSize))
        return std::nullopt;
    return all ? RecordRun{true, 0, count} : RecordRun{false, index, 1};
}

}  // namespace

bool C2930MB::moveRecordValues(bool write, RecordKind kind, int index, bool all, std::vector<uint32_t>& values)
{
    // Moves the values of one record, or of a whole group cut into equal requests. A failure shows
    // the message of the group, so callers add none of their own.
    const int total = int(values.size());
    bool ok = true;
    if (all) {
        const int requests = map::wholeGroupRequests(kind);
        // The group has to divide evenly by its number of requests, because the loop moves per *
        // requests values. With 60 values and 2 requests, per is 30 and the second request starts
        // at value 30 of the group.
        const int per = total / requests;
        // Ends at the first failed request. When writing, the requests before it have already
        // reached the meter.
        for (int b = 0; ok && b < requests; ++b) {
            const int reg = map::registerOf(map::firstValue(kind) + b * per);
            ok = write ? writeValues(per, reg, &values[size_t(b * per)]) : readHolding(per, reg, &values[size_t(b * per)]);
        }
    } else {
        const int reg = map::recordRegister(kind, index);
        ok = write ? writeValues(total, reg, values.data()) : readHolding(total, reg, values.data());
    }
    if (!ok) {
        const GroupTexts& texts = textsOf(kind);
        host().message(numbered(write ? texts.writeFailed : texts.readFailed, index + 1));
    }
    return ok;
}

bool C2930MB::getRecord(RecordKind kind, void* buffer, int size, int index, bool fromMeter)
{
    // Cleared first so that an early return leaves the operation marked as failed; it becomes true
    // again just before the successful return.
    m_lastOpOk = false;
    const int recSize = recordSize(kind);
    const int words = recordWords(kind);
    const auto run = recordRun(kind, m_params.count(kind), recSize, buffer, size, index);
    if (!run)
        return false;

    // Without a connection the request falls through to the copy below and answers from the local
    // records, still with true. The values from the meter land in a scratch vector, so a failed
    // read leaves the local records as they were.
    if (fromMeter && m_connected) {
        std::vector<uint32_t> values(size_t(run->n * words));
        if (!moveRecordValues(false, kind, index, run->all, values))
            return false;
        for (int i = 0; i < run->n; ++i)
            m_params.put(kind, run->first + i, std::as_bytes(std::span(&values[size_t(i * words)], words)));
        // The dialogs work with the codes in MeterInfo, so they have to follow a system record
        // that has just arrived. Without this step a later setRecord would write the old codes
        // back over the new clock and scale. A received clock of 5.0, for example, sets ClockCode
        // to 1.
        if (kind == RecordKind::System) {
            const SystemParams sys = m_params.system();
            MeterInfo info = m_params.info();
            info.ClockCode = clockCodeOf(sys.SysClock);
            info.OutputTypeCode = outputCodeOf(sys.AnalogOutScale);
            m_params.setInfo(info);
        }
        // Runs after the records are stored, because the baseline takes its values from m_params.
        // Later writes list their changes against it.
        for (int i = 0; i < run->n; ++i)
            m_received.learn(m_params, {{kind, run->first + i}});
    }
    auto* out = static_cast<std::byte*>(buffer);
    for (int i = 0; i < run->n; ++i)
        m_params.get(kind, run->first + i, std::span(out + i * recSize, size_t(recSize)));
    m_lastOpOk = true;
    return true;
}

bool C2930MB::setRecord(RecordKind kind, const void* buffer, int size, int index, bool toMeter)
{
    m_lastOpOk = false;
    const int recSize = recordSize(kind);
    const int words = recordWords(kind);
    const auto run = recordRun(kind, m_params.count(kind), recSize, buffer, size, index);
    if (!run)
        return false;

    // The local records change before anything is sent and stay changed when the send fails.
    // m_received is taught only after success, so it does not take over values the meter may not
    // hold.
    const auto* in = static_cast<const std::byte*>(buffer);
    for (int i = 0; i < run->n; ++i)
        m_params.put(kind, run->first + i, std::span(in + i * recSize, size_t(recSize)));
    if (kind == RecordKind::System) {
        // The dialogs change these two through the codes of MeterInfo.
        SystemParams sys = m_params.system();
        const MeterInfo info = m_params.info();
        // The codes win over the two floats the caller passed in: with ClockCode 1 the clock
        // becomes 5.0 whatever the buffer said. To change either setting, the code in MeterInfo
        // has to be changed first.
        sys.SysClock = sysClockOf(info.ClockCode);
        sys.AnalogOutScale = outputScaleOf(info.OutputTypeCode);
        m_params.setSystem(sys);
    }

    if (toMeter && m_connected) {
        QList<AuditBaseline::Part> parts;
        for (int i = 0; i < run->n; ++i)
            parts.append({kind, run->first + i});
        AuditedWrite audit(*this, AuditGroupSendName(kind, run->all ? -1 : run->first), auditFirmware());
        // The change list must be made before the write and before learn below, while m_received
        // still describes the old contents.
        audit.setChanges(m_received.changes(m_params, parts));
        // The values to send are taken from m_params and not from the caller's buffer, so that the
        // clock and scale set from the codes go out with them.
        std::vector<uint32_t> values(size_t(run->n * words));
        for (int i = 0; i < run->n; ++i)
            m_params.get(kind, run->first + i, std::as_writable_bytes(std::span(&values[size_t(i * words)], words)));
        if (!audit.finish(moveRecordValues(true, kind, index, run->all, values)))
            return false;
        m_received.learn(m_params, parts);
    }
    m_lastOpOk = true;
    return true;
}

bool C2930MB::GetSystemParams(void* b, int size, bool fromMeter) { return getRecord(RecordKind::System, b, size, 0, fromMeter); }
bool C2930MB::GetSectionParams(void* b, int size, int i, bool fromMeter) { return getRecord(RecordKind::Section, b, size, i, fromMeter); }
bool C2930MB::GetPathParams(void* b, int size, int i, bool fromMeter) { return getRecord(RecordKind::Path, b, size, i, fromMeter); }
bool C2930MB::GetLevelParams(void* b, int size, int i, bool fromMeter) { return getRecord(RecordKind::Level, b, size, i, fromMeter); }
bool C2930MB::GetOutputParams(void* b, int size, int i, bool fromMeter) { return getRecord(RecordKind::Output, b, size, i, fromMeter); }
bool C2930MB::GetRelayParams(void* b, int size, int i, bool fromMeter) { return getRecord(RecordKind::Relay, b, size, i, fromMeter); }
bool C2930MB::SetSystemParams(const void* b, int size, bool toMeter) { return setRecord(RecordKind::System, b, size, 0, toMeter); }
bool C2930MB::SetSectionParams(const void* b, int size, int i, bool toMeter) { return setRecord(RecordKind::Section, b, size, i, toMeter); }
bool C2930MB::SetPathParams(const void* b, int size, int i, bool toMeter) { return setRecord(RecordKind::Path, b, size, i, toMeter); }
bool C2930MB::SetLevelParams(const void* b, int size, int i, bool toMeter) { return setRecord(RecordKind::Level, b, size, i, toMeter); }
bool C2930MB::SetOutputParams(const void* b, int size, int i, bool toMeter) { return setRecord(RecordKind::Output, b, size, i, toMeter); }
bool C2930MB::SetRelayParams(const void* b, int size, int i, bool toMeter) { return setRecord(RecordKind::Relay, b, size, i, toMeter); }

// An index outside the sections gives 0, as the two enable getters below also do, so callers get
// an empty area or mask rather than a bad record access.
float C2930MB::GetPipeArea(int section)
{
    if (!sectionInRange(section))
        return 0.0f;
    return m_params.record<SectionParams>(section).PipeArea;
}

int32_t C2930MB::GetLevelEnable(int section)
{
    return sectionInRange(section) ? m_params.record<SectionParams>(section).LevelEnable : 0;
}

int32_t C2930MB::GetPathEnable(int section)
{
    return sectionInRange(section) ? m_params.record<SectionParams>(section).PathEnable : 0;
}

bool C2930MB::IsOpenChannel() { return m_params.system().PipeOC == 1; }

// ---- identity and Ethernet ----------------------------------------------------

bool C2930MB::GetFirmwareText(QString& text, bool fromMeter)
{
    if (!m_connected)
        return false;
    // The first request goes to the meter even when the caller did not ask for that, because the
    // local record may hold a number that did not come from it. Later calls use the stored number
    // unless fromMeter is set.
    if (fromMeter || !m_firmwareRead) {
        float firmware = 0.0f;
        if (!readHolding(1, map::FirmwareRegister, &firmware, 2))
            return false;
        MeterInfo info = m_params.info();
        info.Firmware = firmware;
        m_params.setInfo(info);
        m_firmwareRead = true;
    }
    text = NumberText(m_params.info().Firmware);
    return true;
}

// Reads one MeterInfo field. Both the stored record and the caller's value change just after a
// good read; on failure they keep what they had.
bool C2930MB::getInfoWord(int reg, size_t wordOffset, uint32_t& value)
{
    if (!m_connected)
        return false;
    uint32_t v = 0;
    if (!readHolding(1, reg, &v))
        return false;
    storeInfoWord(wordOffset, v);
    value = v;
    return true;
}

bool C2930MB::setInfoWord(int reg, size_t wordOffset, uint32_t value)
{
    // Stored before the connection is checked, so a setting made offline stays in the local record
    // although the call returns false. With a connection, false means the write failed.
    storeInfoWord(wordOffset, value);
    if (!m_connected)
        return false;
    static const std::pair<size_t, const char*> kLabels[] = {
        {offsetof(MeterInfo, HostID), "Identity.HostID"},       {offsetof(MeterInfo, SlaveID), "Identity.SlaveID"},
        {offsetof(MeterInfo, IPAddress), "Identity.IPAddress"}, {offsetof(MeterInfo, SubnetMask), "Identity.SubnetMask"},
        {offsetof(MeterInfo, DefaultGateway), "Identity.DefaultGateway"}};
    QString label;
    for (const auto& [offset, name] : kLabels) {
        // The byte offset doubles as the key for the field's name in the audit list. A field added
        // to the setters needs a row in this table, or its change is listed under an empty name.
        if (offset == wordOffset)
            label = QLatin1String(name);
    }
    AuditedWrite audit(*this, QStringLiteral("Set ") + label, auditFirmware());
    audit.setChanges(m_received.changes(m_params, {{RecordKind::Info, 0}}, {label}));
    return audit.finish(writeValues(1, reg, &value));
}

bool C2930MB::GetHostID(int32_t& value)
{
    // Offline the id comes from the local record, and then just when the parameters are valid,
    // that is after a complete receive or after a parameter file was loaded or saved.
    if (!m_connected) {
        if (!m_paramsValid)
            return false;
        value = m_params.info().HostID;
        return true;
    }
    uint32_t v = 0;
    if (!getInfoWord(map::HostIdRegister, offsetof(MeterInfo, HostID), v))
        return false;
    value = int32_t(v);
    return true;
}

bool C2930MB::SetHostID(int32_t value)
{
    if (!validAddress(value)) {
        showBadAddress(value);
        return false;
    }
    const bool ok = setInfoWord(map::HostIdRegister, offsetof(MeterInfo, HostID), uint32_t(value));
    // A meter that did not take the new id still answers the old one.
    if (ok || !m_connected)
        m_meterAddress = value;
    return ok;
}

bool C2930MB::GetSlaveID(int32_t& value)
{
    uint32_t v = 0;
    if (!getInfoWord(map::SlaveIdRegister, offsetof(MeterInfo, SlaveID), v))
        return false;
    value = int32_t(v);
    return true;
}

bool C2930MB::SetSlaveID(int32_t value) { return setInfoWord(map::SlaveIdRegister, offsetof(MeterInfo, SlaveID), uint32_t(value)); }
bool C2930MB::GetIPAddress(uint32_t& v) { return getInfoWord(map::IpAddressRegister, offsetof(MeterInfo, IPAddress), v); }
bool C2930MB::SetIPAddress(uint32_t v) { return setInfoWord(map::IpAddressRegister, offsetof(MeterInfo, IPAddress), v); }
bool C2930MB::GetSubnetMask(uint32_t& v) { return getInfoWord(map::SubnetMaskRegister, offsetof(MeterInfo, SubnetMask), v); }
bool C2930MB::SetSubnetMask(uint32_t v) { return setInfoWord(map::SubnetMaskRegister, offsetof(MeterInfo, SubnetMask), v); }
bool C2930MB::GetDefaultGateway(uint32_t& v) { return getInfoWord(map::GatewayRegister, offsetof(MeterInfo, DefaultGateway), v); }
bool C2930MB::SetDefaultGateway(uint32_t v) { return setInfoWord(map::GatewayRegister, offsetof(MeterInfo, DefaultGateway), v); }

bool C2930MB::GetMeterInfo(void* buffer, int size, bool fromMeter)
{
    m_lastOpOk = false;
    if (!buffer || size != int(sizeof(MeterInfo)))
        return false;
    if (fromMeter && m_connected) {
        struct Read { int reg; size_t offset; };
        static constexpr Read kReads[] = {
            {map::FirmwareRegister, offsetof(MeterInfo, Firmware)},   {map::HostIdRegister, offsetof(MeterInfo, HostID)},
            {map::SlaveIdRegister, offsetof(MeterInfo, SlaveID)},     {map::IpAddressRegister, offsetof(MeterInfo, IPAddress)},
            {map::SubnetMaskRegister, offsetof(MeterInfo, SubnetMask)}, {map::GatewayRegister, offsetof(MeterInfo, DefaultGateway)},
        };
        // The six reads fill a copy, which replaces the stored record when the last one has
        // succeeded. A failure at the fourth read therefore leaves no mix of old and new fields.
        MeterInfo info = m_params.info();
        for (const Read& r : kReads) {
            uint32_t v = 0;
            if (!readHolding(1, r.reg, &v)) {
                host().message(QStringLiteral("Unable to retrieve meter information from flowmeter\n\nCheck Connections and try again"));
                return false;
            }
            std::memcpy(reinterpret_cast<char*>(&info) + r.offset, &v, 4);
        }
        m_params.setInfo(info);
        m_firmwareRead = true;
        // The whole identity record has now been read, so it can serve as the baseline for later
        // changes.
        m_received.learn(m_params, {{RecordKind::Info, 0}});
    }
    const MeterInfo info = m_params.info();
    std::memcpy(buffer, &info, sizeof info);
    m_lastOpOk = true;
    return true;
}

bool C2930MB::SetMeterInfo(const void* buffer, int size, bool toMeter)
{
    m_lastOpOk = false;
    if (!buffer || size != int(sizeof(MeterInfo)))
        return false;
    MeterInfo info;
    std::memcpy(&info, buffer, sizeof info);
    // The address check applies when the record is about to be sent. An offline call stores the
    // record with whatever host id it carries, and Connect and requestLease check the address
    // before it is used.
    const bool send = toMeter && m_connected;
    if (send && !validAddress(info.HostID)) {
        showBadAddress(info.HostID);
        return false;
    }
    m_params.setInfo(info);
    if (send) {
        AuditedWrite audit(*this, QStringLiteral("Send identity"), auditFirmware());
        audit.setChanges(m_received.changes(m_params, {{RecordKind::Info, 0}}));
        struct Write { int reg; uint32_t value; };
        // The host id goes last because the meter answers to the new one as soon as it is written,
        // while these requests still use the old m_meterAddress. Written earlier, it would leave
        // the remaining writes without an answer.
        const Write writes[] = {
            {map::SlaveIdRegister, uint32_t(info.SlaveID)}, {map::IpAddressRegister, info.IPAddress},
            {map::SubnetMaskRegister, info.SubnetMask},     {map::GatewayRegister, info.DefaultGateway},
            {map::HostIdRegister, uint32_t(info.HostID)},
        };
        for (const Write& w : writes) {
            if (!writeValues(1, w.reg, &w.value)) {
                host().message(QStringLiteral("Unable to send meter information to the flowmeter\n\nCheck Connections and try again"));
                return audit.finish(false);
            }
        }
        audit.finish(true);
        m_received.learn(m_params, {{RecordKind::Info, 0}});
        // From here on requests must carry the new address. A failed write returns above and
        // leaves the old address in use.
        m_meterAddress = info.HostID;
    }
    m_lastOpOk = true;
    return true;
}

bool C2930MB::moveBlock(bool write, int firstRegister, void* buffer, int size)
{
    if (!m_connected)
        return false;
    // Whole 32-bit values count and spare bytes at the end are dropped: a size of 10 gives 2
    // values, a size of 3 gives none and is refused. The buffer is written to just when reading,
    // which is why the write callers may cast away const.
    const int count = size / 4;
    if (!buffer || count < 1 || count > (write ? kMaxWriteValues : kMaxReadValues))
        return false;
    return write ? writeValues(count, firstRegister, buffer) : readHolding(count, firstRegister, buffer);
}

bool C2930MB::WriteIdBlock(const void* b, int size)
{
    // The block starts with the host id: once written, the meter answers to it.
    int32_t ids[2] = {0, 0};
    if (b && size >= 4) {
        // Copies one or two whole ids. A size of 6 counts as one, matching the single value that
        // moveBlock would send for it.
        std::memcpy(ids, b, size >= 8 ? 8 : 4);
        if (!validAddress(ids[0])) {
            showBadAddress(ids[0]);
            return false;
        }
    }
    if (!m_connected)
        return false;
    // A copy shows the audit how the record will look, while m_params keeps the old ids until the
    // meter has accepted the new ones.
    ParameterSet after = m_params;
    {
        MeterInfo info = after.info();
        info.HostID = ids[0];
        if (size >= 8)
            info.SlaveID = ids[1];
        after.setInfo(info);
    }
    AuditedWrite audit(*this, QStringLiteral("Write meter ID"), auditFirmware());
    audit.setChanges(m_received.changes(after, {{RecordKind::Info, 0}},
                                        {QStringLiteral("Identity.HostID"), QStringLiteral("Identity.SlaveID")}));
    if (!audit.finish(moveBlock(true, map::HostIdRegister, const_cast<void*>(b), size)))
        return false;
    storeInfoWord(offsetof(MeterInfo, HostID), uint32_t(ids[0]));
    if (size >= 8)
        storeInfoWord(offsetof(MeterInfo, SlaveID), uint32_t(ids[1]));
    // Only a record already known stays known: the rest of it was not read.
    if (m_received.knows(RecordKind::Info, 0))
        m_received.learn(after, {{RecordKind::Info, 0}});
    // The write went out under the old address; requests after it have to use the id the meter now
    // answers to.
    m_meterAddress = ids[0];
    return true;
}

bool C2930MB::ReadIdBlock(void* b, int size) { return moveBlock(false, map::HostIdRegister, b, size); }
bool C2930MB::WriteEthernetBlock(const void* b, int size)
{
    if (!m_connected)
        return false;
    ParameterSet after = m_params;
    if (b && size >= 4) {
        uint32_t eth[3] = {0, 0, 0};
        // A short block changes the leading fields alone: 8 bytes give n = 2, so the address and
        // the mask are replaced in the copy and the gateway keeps its value. More than three
        // values are cut to three for the audit copy.
        const int n = std::min(size / 4, 3);
        std::memcpy(eth, b, size_t(n) * 4);
        MeterInfo info = after.info();
        uint32_t* fields[3] = {&info.IPAddress, &info.SubnetMask, &info.DefaultGateway};
        for (int i = 0; i < n; ++i)
            *fields[i] = eth[i];
        after.setInfo(info);
    }
    AuditedWrite audit(*this, QStringLiteral("Write Ethernet settings"), auditFirmware());
    audit.setChanges(m_received.changes(after, {{RecordKind::Info, 0}},
                                        {QStringLiteral("Identity.IPAddress"), QStringLiteral("Identity.SubnetMask"),
                                         QStringLiteral("Identity.DefaultGateway")}));
    if (!audit.finish(moveBlock(true, map::IpAddressRegister, const_cast<void*>(b), size)))
        return false;
    if (m_received.knows(RecordKind::Info, 0))
        m_received.learn(after, {{RecordKind::Info, 0}});
    return true;
}
bool C2930MB::ReadEthernetBlock(void* b, int size) { return moveBlock(false, map::IpAddressRegister, b, size); }

// ---- full transfers -------------------------------------------------------------

bool C2930MB::receiveExtra(std::vector<uint32_t>&) { return true; }

bool C2930MB::ReceiveAll()
{
    if (!m_connected)
        return false;
    // Rounds up so that a partial last block counts: 250 values in blocks of 60 would give 309 /
    // 60 = 5 blocks. The progress total adds one step for the firmware and one for the extra block
    // when the image is longer than the basic one.
    const int blocks = (map::ImageValues + map::ReceiveBlockValues - 1) / map::ReceiveBlockValues;
    const bool extra = imageValues() > map::ImageValues;
    ProgressScope progress(QStringLiteral("Receiving parameters"), 1 + blocks + (extra ? 1 : 0));
    m_transfer = &progress;
    m_transferDone = 0;
    // The progress object is local, so the pointer to it must be cleared on each way out;
    // otherwise a later transferStep would use a destroyed object. Declared after progress, the
    // guard runs before that object is destroyed.
    const auto done = qScopeGuard([this] { m_transfer = nullptr; });
    status(QStringLiteral("Getting Firmware Version"));
    transferStep(QStringLiteral("Getting Firmware Version"));
    float firmware = 0.0f;
    if (!readHolding(1, map::FirmwareRegister, &firmware, 2)) {
        ReportFailure(QStringLiteral("Unable to Get Firmware Version\nCheck connection"));
        return false;
    }
    PumpDelay(100);
    // Everything lands in a scratch image; the records change only when the
    // whole set has arrived.
    std::vector<uint32_t> image = BuildImage();
    for (int v = 0; v < map::ImageValues; v += map::ReceiveBlockValues) {
        // The last block may be shorter. With 250 values in blocks of 60, v = 240 leaves n = 10,
        // which keeps the read inside the image.
        const int n = std::min(map::ReceiveBlockValues, map::ImageValues - v);
        const int reg = map::registerOf(v);
        status(QString::asprintf("Retrieving block at register %d", reg));
        transferStep(QStringLiteral("Retrieving block %1 of %2").arg(v / map::ReceiveBlockValues + 1).arg(blocks));
        if (!readHolding(n, reg, &image[size_t(v)])) {
            ReportFailure(QString::asprintf("Parameter retrieval failed at register index %d", reg));
            return false;
        }
        PumpDelay(100);
    }
    if (extra)
        transferStep(QStringLiteral("Retrieving the Plus block"));
    // A place for a derived class to fetch values beyond the basic image. It runs before anything
    // is applied, so its failure also leaves the records unchanged.
    if (!receiveExtra(image))
        return false;
    progress.step(m_transferDone);

    ApplyImage(image);
    // The firmware number was read on its own before the blocks, so it is put into the record
    // after the image has been applied. DeriveMeterInfo comes after both and works on the finished
    // set.
    MeterInfo info = m_params.info();
    info.Firmware = firmware;
    m_params.setInfo(info);
    DeriveMeterInfo(m_params);
    m_firmwareRead = true;
    m_paramsValid = true;
    m_readOnNextGet = false;
    // What was known before is dropped first, so the baseline afterwards rests on this one
    // receive.
    m_received.forget();
    m_received.learnAll(m_params, HasPlusFeatures());
    status(QStringLiteral("Ready..."));
    return true;
}

bool C2930MB::prepareSendImage(std::vector<uint32_t>& image)
{
    // The clock frequency follows its code here as in setRecord, and has to do so before
    // BuildImage copies the records: ClockCode 0 puts 10.0 into the image.
    SystemParams sys = m_params.system();
    sys.SysClock = sysClockOf(m_params.info().ClockCode);
    m_params.setSystem(sys);
    image = BuildImage();

    // The meter keeps its own clock and pulse/burst mode: send back what it holds.
    PumpDelay(100);
    // Reads straight into the image, over the values that BuildImage placed there. It has to come
    // after BuildImage, and a failure ends the send before a single block has gone out.
    if (!readHolding(2, map::ClockRegister, &image[map::Clock], 2)) {
        ReportFailure(QStringLiteral("Unable to get current RTC setting from flowmeter"));
        return false;
    }
    PumpDelay(100);
    if (!readHolding(1, map::PulseBurstRegister, &image[map::PulseBurst], 2)) {
        ReportFailure(QStringLiteral("Unable to get current Pulse/Burst setting from flowmeter"));
        return false;
    }
    return true;
}

bool C2930MB::sendBlocks(const std::vector<uint32_t>& image, bool blockWrite)
{
    // The length comes from the image itself, so a longer image is sent in full by the same loop.
    // The last block is cut to what is left, as in ReceiveAll.
    const int total = int(image.size());
    for (int v = 0; v < total; v += map::SendBlockValues) {
        const int n = std::min(map::SendBlockValues, total - v);
        const int reg = map::registerOf(v);
        status(QString::asprintf("Sending block at register %d", reg));
        transferStep(QStringLiteral("Sending block %1 of %2")
                         .arg(v / map::SendBlockValues + 1)
                         .arg((total + map::SendBlockValues - 1) / map::SendBlockValues));
        PumpDelay(100);
        const bool ok = blockWrite ? writeBlockValues(n, reg, &image[size_t(v)]) : writeValues(n, reg, &image[size_t(v)]);
        // The blocks before this one are already in the meter when a send fails here, so the meter
        // may then hold a mix of old and new parameters.
        if (!ok) {
            ReportFailure(QString::asprintf("Parameter transmission failed at register index %d", reg));
            return false;
        }
    }
    return true;
}

bool C2930MB::sendImage(std::vector<uint32_t>& image)
{
    PumpDelay(100);
    if (!sendBlocks(image, false))
        return false;
    status(QStringLiteral("Ready..."));
    return true;
}

bool C2930MB::SendAll()
{
    if (!m_connected)
        return false;
    const int blocks = (imageValues() + map::SendBlockValues - 1) / map::SendBlockValues;
    // the 2930+ adds its permission read and the three DSP commands
    const bool extra = imageValues() > map::ImageValues;
    ProgressScope progress(QStringLiteral("Sending parameters"), 1 + blocks + (extra ? 4 : 0));
    m_transfer = &progress;
    m_transferDone = 0;
    const auto done = qScopeGuard([this] { m_transfer = nullptr; });
    // The same list of parts serves twice: for the changes before the send, while the baseline is
    // still the old one, and for teaching the baseline once the send has succeeded.
    const QList<AuditBaseline::Part> parts = AuditBaseline::fullSet(Family::F2930, HasPlusFeatures(), false);
    AuditedWrite audit(*this, QStringLiteral("Transmit parameters"), auditFirmware());
    audit.setChanges(m_received.changes(m_params, parts));
    std::vector<uint32_t> image;
    transferStep(QStringLiteral("Reading the meter's clock and pulse mode"));
    // The short circuit matters: if the clock or the pulse mode cannot be read back, sendImage
    // does not run and the meter keeps its parameters.
    if (!audit.finish(prepareSendImage(image) && sendImage(image)))
        return false;
    m_received.learn(m_params, parts);
    progress.step(m_transferDone);
    return true;
}

bool C2930MB::SetSectionVolume(int section, float value)
{
    if (!m_connected || !sectionInRange(section))
        return false;
    AuditedWrite audit(*this, QStringLiteral("Set section volume"), auditFirmware());
    // The old volume comes from the last poll. Before the first one there is no value to quote, so
    // the entry shows a question mark.
    audit.addChange(QStringLiteral("Section %1.SectionVolume").arg(section + 1),
                    m_lastPollTime > 0 ? NumberText(double(GetSectionVolume(section))) : QStringLiteral("?"),
                    NumberText(double(value)));
    // fieldValue turns record and byte offset into a value index, and registerOf turns that index
    // into a register. The float goes out as one value, so the other fields of the section are not
    // touched.
    return audit.finish(writeValues(1, map::registerOf(map::fieldValue(RecordKind::Section, section, offsetof(SectionParams, SectionVolume))), &value));
}

float C2930MB::ReadInputValue(int index)
{
    const int reg = map::input::readInputValueRegister(index);
    // A value takes the register pair reg and reg + 1, so the second one must lie within the input
    // registers too. A bad index, a missing connection and a failed read give 0.
    if (!m_connected || index < 0 || reg + 1 > map::input::Registers)
        return 0.0f;
    float value = 0.0f;
    return readInput(1, reg, &value) ? value : 0.0f;
}

bool C2930MB::GetClock(void* buffer, int size)
{
    if (!buffer || size != int(sizeof(ClockRecord)) || !m_connected)
        return false;
    uint32_t words[2] = {0, 0};
    if (!readHolding(2, map::ClockRegister, words))
        return false;
    ClockRecord clock;
    // The caller's record is copied in first because DecodeClock sets just the date and time
    // fields; the others go back as they came. On a failed read the buffer is not touched.
    std::memcpy(&clock, buffer, sizeof clock);
    DecodeClock(words, clock);
    std::memcpy(buffer, &clock, sizeof clock);
    return true;
}

bool C2930MB::SetClock(const void* buffer, int size)
{
    if (!buffer || size != int(sizeof(ClockRecord)) || !m_connected)
        return false;
    ClockRecord clock;
    std::memcpy(&clock, buffer, sizeof clock);
    uint32_t words[2];
    EncodeClock(clock, words);
    AuditedWrite audit(*this, QStringLiteral("Set clock"), auditFirmware());
    // The old time is entered as a question mark because the meter's clock is not read before it
    // is set. Date and time go out together in one request of two values.
    audit.addChange(QStringLiteral("Clock"), QStringLiteral("?"), AuditClockText(clock));
    return audit.finish(writeValues(2, map::ClockRegister, words));
}

// ---- connecting ---------------------------------------------------------------------

void C2930MB::linkSettings(const ConnectionChoice&, int32_t, int32_t& baud, int32_t& parity)
{
    // Ignores the chosen connection and its kind and gives the model's fixed serial rate. Connect
    // fills in the same values before the call, so an override may change just one of them.
    baud = meterModel(ModelCode::M2930).serialBaud;
    parity = 0;
}

bool C2930MB::Connect()
{
    if (m_connected)
        return true;
    if (!m_commCenter)
        return false;
    // Kept so that the attempt texts can be replaced by the earlier status once the connection
    // stands.
    const QString statusBefore = m_lastStatus;

    ConnectionChoice choice;
    choice.modelCode = m_modelCode;
    choice.portNumber = 1;
    choice.meterId = m_meterAddress;
    choice.ipAddress = m_params.info().IPAddress;
    choice.serverPort = kTcpPort;
    if (!host().chooseConnection(choice))
        return false;

    // Refused before anything goes out: 0 would reach every meter of the line.
    if (!validAddress(choice.meterId)) {
        showBadAddress(choice.meterId);
        return false;
    }
    const int32_t kind = LinkKindOf(choice);
    m_meterAddress = choice.meterId;
    MeterInfo info = m_params.info();
    info.HostID = choice.meterId;
    m_params.setInfo(info);
    m_commCenter->m_logTraffic = m_params.linkLogFlag();

    int32_t baud = meterModel(ModelCode::M2930).serialBaud, parity = 0;
    linkSettings(choice, kind, baud, parity);
    // Creates an entry in the comm center; the link is opened by ConnectLink further down. From
    // here on a failure has to close that entry, or the port would stay taken.
    const int index = m_commCenter->AddLink(choice.ipAddress, kind, choice.portNumber, baud, parity,
                                            kind == LinkRs485 ? 1 : 0, choice.serverPort, m_meterAddress);
    if (index < 0) {
        host().message(QStringLiteral("A Problem has occurred connecting to the comm center\n\n") + PortInUseText(choice.portNumber));
        return false;
    }
    m_linkIndex = index;
    if (kind == LinkModem)
        m_commCenter->SetLinkPhone(index, choice.phone);

    // One attempt counter for both loops: every failed open takes one
    // verification pass away.
    int attempts = 0;
    bool verified = false;
    bool opened = false;
    // ends before the box that tells the result
    std::optional<ProgressScope> progress(std::in_place, QStringLiteral("Connecting to the meter"), 3);
    const auto showAttempt = [&] {
        // The text counts from 1 and stops at 3, because the counter can already stand at 3 when
        // another open is tried.
        progress->step(attempts, QStringLiteral("attempt %1 of 3").arg(std::min(attempts + 1, 3)));
    };
    showAttempt();
    while (!verified && !CancelRequested()) {
        opened = false;
        if (!m_commCenter->ConnectLink(index, kind)) {
            status(QStringLiteral("Unable to connect"));
            if (++attempts <= 3) {
                showAttempt();
                continue;
            }
            break;
        }
        m_connected = true;  // lets the verification reads use the link
        opened = true;
        bool gaveUp = false;
        while (!verified && !gaveUp && !CancelRequested()) {
            float firmware = 0.0f;
            PumpDelay(10);
            // One pass consists of up to two reads, the second 150 ms after the first, so a single
            // lost answer does not cost an attempt.
            bool ok = readHolding(1, map::FirmwareRegister, &firmware);
            if (!ok) {
                PumpDelay(150);
                ok = readHolding(1, map::FirmwareRegister, &firmware);
            }
            if (ok) {
                MeterInfo mi = m_params.info();
                mi.Firmware = firmware;
                m_params.setInfo(mi);
                m_firmwareRead = true;
                verified = true;
                break;
            }
            // A cancel during the reads leaves without counting the attempt; the outer loop then
            // sees the same request and ends too.
            if (CancelRequested())
                break;
            ++attempts;
            status(QString::asprintf("Unable to verify connection Attempt #%d", attempts));
            if (attempts > 2)
                gaveUp = true;
            else
                showAttempt();
        }
        if (gaveUp)
            break;
    }

    if (!verified) {
        // The texts are collected before the entry is closed, since failureText looks at the link
        // and may still send a probe over it. That probe needs m_connected, so the flag must not
        // be cleared earlier either.
        const bool cancelled = CancelWasRequested();
        const QString last = cancelled ? CancelledText() : m_lastStatus;
        const QString why = cancelled ? QString() : failureText(index, opened);
        // A failed connect leaves no entry behind, so the port can be tried again.
        m_connected = false;
        closeLinkEntry();
        if (cancelled) {
            // Sets the stored text directly, without showing it through status(), and leaves the
            // display to reportCancelled.
            m_lastStatus = last;
            host().reportCancelled(last);
        } else {
            status(last);
            host().message((opened ? QStringLiteral("Unable to verify connection") : QStringLiteral("Unable to connect")) +
                           QStringLiteral("\n\n") + why);
        }
        return false;
    }
    progress.reset();
    host().message(QStringLiteral("Connection to meter confirmed"));
    status(statusBefore);
    return true;
}

QString C2930MB::failureText(int index, bool opened)
{
    ConnectFailure failure;
    failure.modelCode = m_modelCode;
    LinkSummary summary;
    if (LinkSummaryOf(*m_commCenter, index, AppSettingsPath(), summary))
        failure.link = LinkSummaryText(summary);
    const CComm* link = m_commCenter->Link(index);
    if (!opened) {
        // The link did not open, so there is nothing to ask a meter and the reason comes from the
        // link's own open failure.
        failure.cause = ConnectCause::LinkFailed;
        if (link)
            failure.linkFailure = link->openFailure();
        return ConnectFailureText(failure);
    }
    // Read before the probe, whose own answers could otherwise count as a reply to the failed
    // verification.
    const bool answered = link && link->receivedSinceOpen() > 0;
    int32_t other = 0;
    if (const LinkLease held = lease())
        other = ProbeOtherFamily(*held, m_modelCode, m_meterAddress);
    failure.otherModel = other;
    // The most specific finding wins: a meter of another family that answered the probe, then
    // bytes that made no valid reply, then silence.
    failure.cause = other ? ConnectCause::OtherFamily : answered ? ConnectCause::NotThisFamily : ConnectCause::NoReply;
    return ConnectFailureText(failure);
}

void C2930MB::closeLinkEntry()
{
    if (m_commCenter)
        m_commCenter->CloseLinkEntry(m_linkIndex);
}

void C2930MB::Disconnect()
{
    if (!m_connected)
        return;
    // Cleared before the entry is closed, so that a read loop waiting further up the call stack
    // sees it and does not start another request. It also makes a second call return at once.
    m_connected = false;
    // The next connection may reach another meter.
    m_received.forget();
    // A request waiting inside this call ends at its next step; its lease
    // keeps the port until it is back.
    closeLinkEntry();
}

// ---- parameter files --------------------------------------------------------------

void C2930MB::fileLoaded()
{
    // Shared end of both file loads. The meter address follows the host id in the file without a
    // check here; Connect and requestLease check it before it is used.
    m_paramsValid = true;
    m_lastOpOk = false;
    m_readOnNextGet = false;
    m_meterAddress = m_params.info().HostID;
}

bool C2930MB::LoadBinary(const QString& path, int64_t offset)
{
    if (!loadBinary(m_params, ModelCode(m_modelCode), path, offset))
        return false;
    fileLoaded();
    return true;
}

bool C2930MB::SaveBinary(const QString& path, int64_t offset)
{
    if (!saveBinary(m_params, ModelCode(m_modelCode), path, offset))
        return false;
    m_lastOpOk = false;
    // Once saved, the set counts as valid, so GetHostID can answer from it without a connection.
    m_paramsValid = true;
    return true;
}

bool C2930MB::WriteTextFile(const QString& path)
{
    return writeTextFile(m_params, ModelCode(m_modelCode), path);
}

bool C2930MB::ReadTextFile(const QString& path)
{
    if (!readTextFile(m_params, ModelCode(m_modelCode), path))
        return false;
    fileLoaded();
    return true;
}

bool C2930MB::PrintParameters(const QString& title)
{
    return printParameters(m_params, ModelCode(m_modelCode), title);
}

// ---- live data ---------------------------------------------------------------------

bool C2930MB::Poll(bool simulate)
{
    status(QString::asprintf("Polling Meter %d", m_linkIndex + 1));
    m_pollOk = true;
    // Simulated data needs no meter, so this branch stands before the connection check and returns
    // true without one.
    if (simulate) {
        SimulateLive(m_live, m_params, {MaxSections, true, false}, m_lastPollTime);
        PumpDelay(300);
        return true;
    }
    if (!m_connected) {
        m_pollOk = false;
        return false;
    }
    // A poll that fails part-way leaves the previous values whole.
    uint32_t values[map::input::Values];
    // The blocks have to cover the whole array between them, because it starts uninitialised and
    // is copied in full after the loop. m_live must begin with the same values in the same order.
    for (const map::input::Block& b : map::input::PollBlocks) {
        PumpDelay(200);
        if (!readInput(b.count, map::registerOf(b.first), &values[b.first])) {
            m_pollOk = false;
            status(QString::asprintf("Communication Error ID = %d", m_commErrorId));
            return false;
        }
    }
    std::memcpy(&m_live, values, sizeof values);
    return true;
}

// These getters test one bit each in the status word of a section, as the last poll or playback
// left it in m_live.
bool C2930MB::IsSectionStatusValid(int s) { return m_live.SectionStatus[sectionSlot(s)] & status2930::SectionInUse; }
bool C2930MB::IsSectionFailed(int s) { return m_live.SectionStatus[sectionSlot(s)] & status2930::SectionFailed; }
bool C2930MB::IsPathSubstitution(int s) { return m_live.SectionStatus[sectionSlot(s)] & status2930::SectionSubstitution; }
bool C2930MB::IsLearnMode(int s) { return m_live.SectionStatus[sectionSlot(s)] & status2930::SectionLearn; }
bool C2930MB::IsSectionFull(int s) { return m_live.SectionStatus[sectionSlot(s)] & status2930::SectionFull; }
int C2930MB::GetIntegrationMethod(int s) { return status2930::sectionMethod(m_live.SectionStatus[sectionSlot(s)]); }

bool C2930MB::IsPathShown(int section, int path)
{
    if (!sectionInRange(section) || !pathInRange(path))
        return false;
    // An active path is shown when the section's enable mask includes it. An inactive one appears
    // just in playback, and then if the record holds a velocity for it; live, it stays hidden.
    if (IsPathActive(section, path))
        return pathInMask(GetPathEnable(section), path);
    return m_playback && m_live.PathVelocity[path] != NoValue;
}

// The section argument goes unused here and in the four tests below, because the status words are
// indexed by path alone. A path out of range gives false.
bool C2930MB::IsPathActive(int, int p) { return pathInRange(p) && (m_live.PathStatus[p] & status2930::PathActive); }
bool C2930MB::IsPathFailed(int, int p) { return pathInRange(p) && (m_live.PathStatus[p] & status2930::PathFail); }
bool C2930MB::IsPathOutOfWater(int, int p) { return pathInRange(p) && (m_live.PathStatus[p] & status2930::PathOutOfWater); }
bool C2930MB::IsPathVelocityError(int, int p) { return pathInRange(p) && (m_live.PathStatus[p] & status2930::PathVelocityError); }
bool C2930MB::IsZeroCrossing(int, int p) { return pathInRange(p) && (m_live.PathStatus[p] & status2930::PathZeroCrossing); }

int C2930MB::GetPathStatusCode(int p) { return pathInRange(p) ? status2930::pathCode(m_live.PathStatus[p]) : 0; }

// The stored status goes back as it is, without picking out bits as the path and section getters
// do.
int C2930MB::GetLevelStatus(int input) { return m_live.LevelStatus[levelSlot(input)]; }

// Data sets on the PC: the shared data-set code, with this family's layout.
bool C2930MB::AppendLiveRecord(const QString& folder, const QString& prefix) { return m_dataSet.appendLiveRecord(folder, prefix, SectionMasksOf(*this)); }
int C2930MB::OpenDataSet(const QString& folder) { return m_dataSet.open(folder); }
int C2930MB::ReadDataSetRecord(int record, int section) { return m_dataSet.readRecord(record, section); }
QString C2930MB::GetBinTimeSpan(const QString& path) { return m_dataSet.binTimeSpan(path); }
bool C2930MB::ReadBinBytes(const QString& path, void* buffer, int count, int64_t offset) { return m_dataSet.readBinBytes(path, buffer, count, offset); }
bool C2930MB::OpenBinSeries(const QString& folder) { return m_dataSet.openBinSeries(folder); }
bool C2930MB::ReadNextBinPoint(int series, double& time, double& value) { return m_dataSet.readNextBinPoint(series, time, value); }
bool C2930MB::CloseBinSeries() { return m_dataSet.closeBinSeries(); }

// Empty until a firmware number has come from the meter, so that an audit entry does not name a
// default or a number from a file.
QString C2930MB::auditFirmware() const { return m_firmwareRead ? AuditFirmwareText(m_params.info().Firmware) : QString(); }
