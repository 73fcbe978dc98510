/*
 * Moves a 3640 flowmeter's parameters, clock, live readings and data log between the meter and the
 * PC. The parameters live in one word image; a group takes up a fixed run of words that the meter
 * reads or writes as a whole, and single records are cut out of that run or merged into it.
 * Connect has to succeed first, because it sets the link index from which a transfer takes its
 * lease; parameter and clock transfers then go through receiveTwice or sendTwice. Beside the
 * image, m_received keeps what the meter was last seen to hold, so that an audited write can list
 * what it changes. Without a link the group getters and setters work on the image alone, which can
 * also be filled from a file.
 */
#include "meter/c3640.h"

#include "base/file_utils.h"
#include "datalog/logger_settings.h"
#include "datalog/status_words.h"
#include "link/comm.h"
#include "link/comm_center.h"
#include "base/file_utils.h"
#include "meter/connection_probe.h"
#include "meter/connection_text.h"
#include "meter/live_simulation.h"
#include "meter/map_3640.h"
#include "params/binary_param_file.h"
#include "params/param_printout.h"
#include "params/text_param_file.h"
#include "platform/host.h"
#include "platform/progress.h"
#include "platform/pump.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <optional>
#include <array>
#include <cstring>
#include <vector>

namespace {

using map3640::ItemPlace;

// The item of a group; an empty place (no words) for a kind the 3640 lacks.
ItemPlace placeOf(RecordKind kind) { return map3640::placeOf(kind).value_or(ItemPlace{}); }

// Dereferenced without a test, so map3640 has to keep a place for this command. ReceiveAll and
// SendAll take both position and length of the ID from here.
const ItemPlace kFlowMeterIdPlace = *map3640::placeOfCommand(block::ReadFlowMeterId);
// Word index counted from the start of the whole image: the start of the Info group plus the
// firmware's offset inside that group.
const int kFirmwareWord = ParameterSet::groupBase(Family::F3640, RecordKind::Info) + map3640::FirmwareWord;

// Base and words count 4-byte words, not bytes: base 10 with 3 words copies bytes 40 to 51. The
// run must lie inside the image, which is why the callers pass the numbers of an ItemPlace.
std::vector<uint8_t> itemOf(const ParameterSet& set, int base, int words)
{
    const auto image = set.image();
    std::vector<uint8_t> out(static_cast<size_t>(4 * words));
    std::memcpy(out.data(), image.data() + 4 * base, out.size());
    return out;
}

// The image is copied, patched and handed back whole through setImage, so the set sees one
// replacement. Base counts words, while the length comes from the span in bytes; the two together
// must stay inside the image.
void storeItem(ParameterSet& set, int base, std::span<const uint8_t> bytes)
{
    const auto image = set.image();
    std::vector<std::byte> copy(image.begin(), image.end());
    std::memcpy(copy.data() + 4 * base, bytes.data(), bytes.size());
    set.setImage(copy);
}

// The meter's last clock reading, carried in the image.
void storeClock(ParameterSet& set, std::span<const uint8_t> bytes)
{
    // Ten words make 40 bytes. A shorter reading leaves the remaining words zero, and a longer one
    // is cut off by the min.
    std::array<int32_t, 10> words{};
    std::memcpy(words.data(), bytes.data(), std::min(bytes.size(), sizeof words));
    set.setClockWords(words);
}

struct GroupTexts {
    const char* getFailed;
    const char* setFailed;
};

// Gives getGroup and setGroup their failure messages, so a group that gets a getter and setter of
// that kind needs a case here as well.
GroupTexts textsOf(RecordKind kind)
{
    switch (kind) {
    case RecordKind::System:
        return {"Unable to retrieve System Parameters from flowmeter\n\nCheck Connections and try again",
                "Unable to send System Parameters to the flowmeter\n\nCheck Connections and try again"};
    case RecordKind::Section:
        return {"Unable to retrieve Section Parameters from flowmeter\n\nCheck Connections and try again",
                "Unable to send Section Parameters to the flowmeter\n\nCheck Connections and try again"};
    case RecordKind::Path:
        return {"Unable to retrieve Path Parameters from flowmeter\n\nCheck Connections and try again",
                "Unable to send Path Parameters to the flowmeter\n\nCheck Connections and try again"};
    case RecordKind::Level:
        return {"Unable to retrieve Level Parameters from flowmeter\n\nCheck Connections and try again",
                "Unable to send Level input Parameters to the flowmeter\n\nCheck Connections and try again"};
    case RecordKind::Output:
        return {"Unable to retrieve Analog Output Parameters from flowmeter\n\nCheck Connections and try again",
                "Unable to send Analog Output Parameters to the flowmeter\n\nCheck Connections and try again"};
    case RecordKind::Relay:
        return {"Unable to retrieve Relay Parameters from flowmeter\n\nCheck Connections and try again",
                "Unable to send Relay Parameters to the flowmeter\n\nCheck Connections and try again"};
    // Datalog and Info have functions of their own and do not come through getGroup or setGroup.
    default:
        return {"", ""};
    }
}

void status(const char* text) { host().setStatusText(QString::fromUtf8(text)); }

// A view, not a copy: the caller's buffer must outlive the span. The size must not be negative,
// since the cast would turn -1 into an enormous length.
std::span<uint8_t> bytesOf(void* buffer, int size)
{
    return {static_cast<uint8_t*>(buffer), static_cast<size_t>(size)};
}

std::span<const uint8_t> bytesOf(const void* buffer, int size)
{
    return {static_cast<const uint8_t*>(buffer), static_cast<size_t>(size)};
}

} // namespace

C3640::C3640(CCommCenter* commCenter) : CMeter(commCenter), m_params(Family::F3640)
{
    m_modelCode = static_cast<int32_t>(ModelCode::M3640);
    // Both counts bound later work: Poll gives slots from 4 up NoValue, and GetPipeArea and
    // SetSectionVolume refuse a section outside 0 to 3.
    m_sectionCount = 4;
    m_levelCount = 4;
    ApplyDefaults();
}

// The qualified call names this class's own version, which is the one that would run here anyway,
// because any derived part of the object is already gone.
C3640::~C3640()
{
    // As the 2930 family does: the comm center keeps no link nobody owns.
    if (m_connected)
        C3640::Disconnect();
}

void C3640::ApplyDefaults()
{
    // applied on first use of the set
    m_params.markDefaultsPending();
    m_readOnNextGet = false;
}

// Three things must hold, not just m_connected: the comm center can lack a link at this index
// while the flag is still set, and that counts as offline.
bool C3640::online() const { return m_connected && m_commCenter && m_commCenter->Link(m_linkIndex); }

// Empty when there is no connection, which callers test before use. They keep the lease in a local
// for the whole exchange, because a disconnect can run while they wait for the meter.
LinkLease C3640::lease() const
{
    return m_connected && m_commCenter ? m_commCenter->Lease(m_linkIndex) : LinkLease();
}

// A second attempt follows a failed first one unless the link is being stopped; if it is stopping
// at the start, nothing is tried. Callers receive into a scratch buffer and copy from it after
// success, so a failed read does not spoil their data.
bool C3640::receiveTwice(int command, std::span<uint8_t> destination)
{
    const LinkLease held = lease();
    if (!held)
        return false;
    for (int attempt = 0; attempt < 2 && !held->stopping(); ++attempt)
        if (m_protocol.ReceiveItem(*held, command, destination))
            return true;
    return false;
}

// The retry sends the same bytes again, so a meter that took the first attempt but whose answer
// got lost merely receives the same values twice. False therefore does not prove that the meter
// still holds its old values.
bool C3640::sendTwice(int command, std::span<const uint8_t> source)
{
    const LinkLease held = lease();
    if (!held)
        return false;
    for (int attempt = 0; attempt < 2 && !held->stopping(); ++attempt)
        if (m_protocol.SendItem(*held, command, source))
            return true;
    return false;
}

// ---- identity ---------------------------------------------------------------

bool C3640::GetFirmwareText(QString& text, bool fromMeter)
{
    // A first call reads the meter even without fromMeter, as long as nothing has been read yet.
    // Offline, the text comes from whatever the image holds.
    if ((fromMeter || !m_firmwareRead) && online()) {
        uint8_t word[4];
        if (!receiveTwice(block::Firmware, word))
            return false;
        MeterInfo info = m_params.info();
        // The meter sends an integer while the record keeps a float: a word of 412 is stored as
        // 412.0 and printed as "412" by the format below.
        info.Firmware = static_cast<float>(block::getWord(word));
        m_params.setInfo(info);
        m_firmwareRead = true;
    }
    text = QString::asprintf("%.0f", static_cast<double>(m_params.info().Firmware));
    return true;
}

bool C3640::ReceiveFlowMeterId(void* buffer, int size)
{
    if (!buffer || size != 4 * FlowMeterIdWords || !online())
        return false;
    std::vector<uint8_t> item(static_cast<size_t>(size));
    if (!receiveTwice(block::ReadFlowMeterId, item))
        return false;
    std::memcpy(buffer, item.data(), item.size());
    // The ID goes to the caller and, by way of a temporary copy, to m_received. m_params keeps its
    // own ID, so reading the meter does not overwrite one that was edited but not yet sent.
    ParameterSet seen = m_params;
    storeItem(seen, kFlowMeterIdPlace.base, item);
    m_received.learn(seen, {{RecordKind::Info, 0}});
    return true;
}

bool C3640::SendFlowMeterId(const void* buffer, int size)
{
    if (!buffer || size != 4 * FlowMeterIdWords || !online())
        return false;
    // The copy shows the set as it will be after the write. Its differences have to be taken
    // before the send, because learn afterwards makes m_received equal to it and nothing would be
    // left to list. m_params itself is not changed here.
    ParameterSet after = m_params;
    storeItem(after, kFlowMeterIdPlace.base, bytesOf(buffer, size));
    AuditedWrite audit(*this, QStringLiteral("Send flowmeter ID"), auditFirmware());
    audit.setChanges(m_received.changes(after, {{RecordKind::Info, 0}}));
    if (!audit.finish(sendTwice(block::WriteFlowMeterId, bytesOf(buffer, size))))
        return false;
    m_received.learn(after, {{RecordKind::Info, 0}});
    return true;
}

QString C3640::GetFlowMeterIdText(QString& text)
{
    text = FlowMeterIdText(m_params);
    return text;
}

// The leading :: selects the free function; without it the name would be looked up in the class
// and find this member instead.
void C3640::SetFlowMeterIdText(const QString& text, int)
{
    ::SetFlowMeterIdText(m_params, text);
}

// The last argument is ignored: the record is served from the image and no command goes to the
// meter. GetFirmwareText and ReceiveAll are what bring meter values into it.
bool C3640::GetMeterInfo(void* buffer, int size, bool)
{
    m_lastOpOk = m_params.get(RecordKind::Info, 0, std::as_writable_bytes(bytesOf(buffer, buffer ? size : 0)));
    return m_lastOpOk;
}

bool C3640::SetMeterInfo(const void* buffer, int size, bool)
{
    m_lastOpOk = buffer && m_params.put(RecordKind::Info, 0, std::as_bytes(bytesOf(buffer, size)));
    return m_lastOpOk;
}

// ---- parameter groups ---------------------------------------------------------

bool C3640::getGroup(RecordKind kind, void* buffer, int size, int index, bool fromMeter)
{
    // Cleared first, so that each early return below leaves the flag telling of a failure.
    m_lastOpOk = false;
    const int count = m_params.count(kind);
    const int recordBytes = recordSize(kind);
    const ItemPlace place = placeOf(kind);
    // The size decides what is asked for. If a group's item has 100 words and its record 25, a
    // size of 400 bytes means the whole group and 100 bytes one record. The index may equal the
    // count for a whole group, but has to be below it for a single record.
    const bool whole = isMultiRecordGroup(kind) && size == 4 * place.words && index >= 0 && index <= count;
    const bool one = size == recordBytes && index >= 0 && index < count;
    if (!buffer || (!whole && !one))
        return false;

    // A request to read the meter while offline is not an error; it falls through to the copy in
    // the image. The meter delivers the whole item even when one record is wanted.
    if (fromMeter && online()) {
        std::vector<uint8_t> item(static_cast<size_t>(4 * place.words));
        if (!receiveTwice(place.readCommand, item)) {
            host().message(QString::fromUtf8(textsOf(kind).getFailed));
            return false;
        }
        // A whole-group read hands the item to the caller and lets m_received learn it, but leaves
        // m_params alone. The caller has to put the records back through the setters if the object
        // is to take them.
        if (whole) {
            std::memcpy(buffer, item.data(), item.size());
            ParameterSet seen = m_params;
            storeItem(seen, place.base, item);
            m_received.learn(seen, {{kind}});
            m_lastOpOk = true;
            return true;
        }
        // System is a single record, so the item can replace the group outright without touching
        // another channel's values.
        if (kind == RecordKind::System) {
            storeItem(m_params, place.base, item);
            m_received.learn(m_params, {{kind}});
        } else {
            // only the asked channel's fields reach the object
            ParameterSet received = m_params;
            storeItem(received, place.base, item);
            std::vector<std::byte> rec(static_cast<size_t>(recordBytes));
            received.get(kind, index, rec);
            m_params.put(kind, index, rec);
            // Learns from the full item although m_params took one record: the other channels were
            // seen in the meter too. Edits to them that are still unsent stay in m_params and show
            // up as changes at the next send.
            m_received.learn(received, {{kind}});
        }
    }
    // An index equal to the count is how the set is asked for the whole group.
    const int at = whole ? count : index;
    m_lastOpOk = m_params.get(kind, at, std::as_writable_bytes(bytesOf(buffer, size)));
    return m_lastOpOk;
}

bool C3640::setGroup(RecordKind kind, const void* buffer, int size, int index, bool toMeter)
{
    m_lastOpOk = false;
    const int count = m_params.count(kind);
    const ItemPlace place = placeOf(kind);
    const bool whole = isMultiRecordGroup(kind) && size == 4 * place.words && index >= 0 && index <= count;
    const bool one = size == recordSize(kind) && index >= 0 && index < count;
    if (!whole && !one)
        return false;
    // The single-record form alone takes data from the buffer. The whole form sends what earlier
    // calls have put into the object, so its buffer is not read and may be null.
    if (one) {
        if (!buffer || !m_params.put(kind, index, std::as_bytes(bytesOf(buffer, size))))
            return false;
    }
    // the whole group is sent from the object's own item
    if (toMeter && online()) {
        AuditedWrite audit(*this, AuditGroupSendName(kind, -1), auditFirmware());
        // Has to come before the send and the learn that follows it, since it compares the object
        // with what the meter last held.
        audit.setChanges(m_received.changes(m_params, {{kind}}));
        // The write command covers the whole item, so changing one record also sends its
        // neighbours as they stand in the object. If they were not read from this meter before,
        // its values for them are replaced.
        if (!sendTwice(place.writeCommand(), itemOf(m_params, place.base, place.words))) {
            host().message(QString::fromUtf8(textsOf(kind).setFailed));
            // m_lastOpOk is still false here, but a record put above stays in m_params, so the
            // object can now differ from the meter.
            return audit.finish(false);
        }
        audit.finish(true);
        m_received.learn(m_params, {{kind}});
    }
    m_lastOpOk = true;
    return true;
}

// System has one record, hence the fixed index 0; the other groups pass on the caller's zero-based
// index.
bool C3640::GetSystemParams(void* b, int size, bool fromMeter) { return getGroup(RecordKind::System, b, size, 0, fromMeter); }
bool C3640::GetSectionParams(void* b, int size, int i, bool fromMeter) { return getGroup(RecordKind::Section, b, size, i, fromMeter); }
bool C3640::GetPathParams(void* b, int size, int i, bool fromMeter) { return getGroup(RecordKind::Path, b, size, i, fromMeter); }
bool C3640::GetLevelParams(void* b, int size, int i, bool fromMeter) { return getGroup(RecordKind::Level, b, size, i, fromMeter); }
bool C3640::GetOutputParams(void* b, int size, int i, bool fromMeter) { return getGroup(RecordKind::Output, b, size, i, fromMeter); }
bool C3640::GetRelayParams(void* b, int size, int i, bool fromMeter) { return getGroup(RecordKind::Relay, b, size, i, fromMeter); }
bool C3640::SetSystemParams(const void* b, int size, bool toMeter) { return setGroup(RecordKind::System, b, size, 0, toMeter); }
bool C3640::SetSectionParams(const void* b, int size, int i, bool toMeter) { return setGroup(RecordKind::Section, b, size, i, toMeter); }
bool C3640::SetPathParams(const void* b, int size, int i, bool toMeter) { return setGroup(RecordKind::Path, b, size, i, toMeter); }
bool C3640::SetLevelParams(const void* b, int size, int i, bool toMeter) { return setGroup(RecordKind::Level, b, size, i, toMeter); }
bool C3640::SetOutputParams(const void* b, int size, int i, bool toMeter) { return setGroup(RecordKind::Output, b, size, i, toMeter); }
bool C3640::SetRelayParams(const void* b, int size, int i, bool toMeter) { return setGroup(RecordKind::Relay, b, size, i, toMeter); }

bool C3640::GetDatalogParams(void* buffer, int size)
{
    if (!buffer || size != static_cast<int>(sizeof(DatalogParams)))
        return false;
    // There is no fromMeter flag here: the link decides. Online the meter is asked each time,
    // offline the record comes from the image.
    if (!online())
        return m_params.get(RecordKind::Datalog, 0, std::as_writable_bytes(bytesOf(buffer, size)));
    // a failed read leaves the caller's record as it was
    std::vector<uint8_t> item(static_cast<size_t>(size));
    if (!receiveTwice(block::ReadDatalog, item))
        return false;
    std::memcpy(buffer, item.data(), item.size());
    // As with the flowmeter ID, the reading is noted in m_received through a copy, and m_params
    // keeps its own datalog record.
    ParameterSet seen = m_params;
    seen.put(RecordKind::Datalog, 0, std::as_bytes(std::span(item)));
    m_received.learn(seen, {{RecordKind::Datalog, 0}});
    return true;
}

bool C3640::SetDatalogParams(const void* buffer, int size)
{
    if (!buffer || size != static_cast<int>(sizeof(DatalogParams)))
        return false;
    // Stored before the question is asked, so a refusal or a failed send still leaves the new
    // record in the object, and offline this is all that happens.
    m_params.put(RecordKind::Datalog, 0, std::as_bytes(bytesOf(buffer, size)));
    if (!online())
        return true;
    AuditedWrite audit(*this, QStringLiteral("Datalog setup"), auditFirmware());
    audit.setChanges(m_received.changes(m_params, {{RecordKind::Datalog, 0}}));
    // Asked after the audit is opened and its changes are set, so a refusal also reaches finish,
    // as a write that did not take place.
    if (!host().askYesNo(QStringLiteral("Do you really want to send these changes to the meter")))
        return audit.finish(false);
    if (!audit.finish(sendTwice(block::WriteDatalog, bytesOf(buffer, size))))
        return false;
    m_received.learn(m_params, {{RecordKind::Datalog, 0}});
    return true;
}

float C3640::GetPipeArea(int section)
{
    if (section < 0 || section >= m_sectionCount)
        return 0.0f;
    return m_params.record<SectionParams>(section).PipeArea;
}

// ---- clock ----------------------------------------------------------------

bool C3640::GetClock(void* buffer, int size)
{
    // Offline gives false even though the image may carry an earlier reading, because that one
    // would no longer be the meter's present time.
    if (!buffer || size != static_cast<int>(sizeof(ClockRecord)) || !online())
        return false;
    std::vector<uint8_t> item(static_cast<size_t>(size));
    if (!receiveTwice(block::ReadClock, item))
        return false;
    std::memcpy(buffer, item.data(), item.size());
    storeClock(m_params, item);
    return true;
}

bool C3640::SetClock(const void* buffer, int size)
{
    if (!buffer || size != static_cast<int>(sizeof(ClockRecord)) || !online())
        return false;
    ClockRecord clock;
    std::memcpy(&clock, buffer, sizeof clock);
    AuditedWrite audit(*this, QStringLiteral("Set clock"), auditFirmware());
    // The old time is entered as "?" because the clock is not read before it is set.
    audit.addChange(QStringLiteral("Clock"), QStringLiteral("?"), AuditClockText(clock));
    if (!audit.finish(sendTwice(block::WriteClock, bytesOf(buffer, size))))
        return false;
    storeClock(m_params, bytesOf(buffer, size));
    return true;
}

// Gives seconds since the epoch, or -1 if the clock cannot be read or makes no valid date and
// time. The meter's fields carry no time zone, so they are taken as local time of this PC.
int64_t C3640::GetMeterTime()
{
    ClockRecord c;
    if (!GetClock(&c, sizeof c))
        return -1;
    int hour = c.hours;
    // In twelve-hour mode 3 with the afternoon flag becomes 15, and an hour of 0 or 13 is refused.
    // In 24-hour mode the hour passes unchanged, and the QTime check below turns down values such
    // as 24.
    if (c.twelveHour == 1) {
        if (hour < 1 || hour > 12)
            return -1;
        hour %= 12;   // 12 AM is hour 0, 12 PM hour 12
        if (c.afternoon == 1)
            hour += 12;
    }
    if (c.year < 0 || c.year > 99)
        return -1;
    const QDate date(ClockRecord::fullYear(c.year), c.month, c.day);
    const QTime time(hour, c.minutes, c.seconds);
    if (!date.isValid() || !time.isValid())
        return -1;
    const QDateTime local(date, time);
    return local.isValid() ? local.toSecsSinceEpoch() : -1;
}

// ---- whole parameter set --------------------------------------------------------

bool C3640::ReceiveAll()
{
    if (!online())
        return false;
    // received into a copy, committed only when every step succeeded
    ParameterSet received = m_params;
    // Nine steps: the seven groups of the table, the firmware version and the flowmeter ID. A step
    // added below needs this number raised.
    ProgressScope progress(QStringLiteral("Receiving parameters"), 9);
    int done = 0;
    // a stopped receive leaves the meter running, as a finished one does
    const auto fail = [&](const char* text) {
        if (CancelWasRequested())
            ResumeMeter();
        ReportFailure(QString::fromUtf8(text));
        return false;
    };
    struct Step {
        RecordKind kind;
        const char* statusText;
        const char* failure;
    };
    static const Step steps[] = {
        {RecordKind::System, "Retrieving System Parameters", "Unable to Get System Parameters\nCheck connection"},
        {RecordKind::Section, "Retrieving Section Parameters", "Unable to Get Section Parameters\nCheck connection"},
        {RecordKind::Path, "Retrieving Path Parameters", "Unable to Get Path Parameters\nCheck connection"},
        {RecordKind::Level, "Retrieving Level Parameters", "Unable to Get Level Parameters\nCheck connection"},
        {RecordKind::Output, "Retrieving Analog Output Parameters", "Unable to Get Analog Output Parameters\nCheck connection"},
        {RecordKind::Relay, "Retrieving Contact Closure Parameters", "Unable to Get Contact Closure Parameters\nCheck connection"},
        {RecordKind::Datalog, "Retrieving Datalog Parameters", "Unable to Retrieve Datalog Parameters\nCommunication with Flowmeter Failed"},
    };
    for (const Step& step : steps) {
        status(step.statusText);
        progress.step(done++, QString::fromUtf8(step.statusText));
        const ItemPlace place = placeOf(step.kind);
        std::vector<uint8_t> item(static_cast<size_t>(4 * place.words));
        // The cancel test stands first, so after a cancel no further read command goes out.
        // Cancelling and failing take the same way out, and fail tells them apart to resume the
        // meter.
        if (CancelRequested() || !receiveTwice(place.readCommand, item))
            return fail(step.failure);
        storeItem(received, place.base, item);
    }

    status("Getting Firmware Version");
    progress.step(done++, QStringLiteral("Getting Firmware Version"));
    uint8_t firmware[4];
    if (CancelRequested() || !receiveTwice(block::Firmware, firmware))
        return fail("Unable to Get Firmware Version\nCheck connection");
    uint8_t fw[4];
    // The image keeps the firmware as a float. Storing the raw integer word would leave bits that
    // read as a quite different number: an integer 1 would come out near 1.4e-45.
    block::putFloat(fw, static_cast<float>(block::getWord(firmware)));
    storeItem(received, kFirmwareWord, fw);

    status("Getting Flowmeter ID");
    progress.step(done++, QStringLiteral("Getting Flowmeter ID"));
    std::vector<uint8_t> id(static_cast<size_t>(4 * kFlowMeterIdPlace.words));
    if (CancelRequested() || !receiveTwice(block::ReadFlowMeterId, id))
        return fail("Unable to Get Flowmeter ID\nCheck connection");
    storeItem(received, kFlowMeterIdPlace.base, id);
    progress.step(done);

    // Runs on the copy once all items are in it and before the commit, so m_params does not appear
    // with new parameters and stale derived values.
    DeriveMeterInfo(received);
    m_params = received;
    // Older knowledge is dropped before the fresh set is learned, so nothing from an earlier read
    // lingers among the values later writes are compared with.
    m_received.forget();
    m_received.learnAll(m_params, false);
    m_firmwareRead = true;
    m_paramsValid = true;
    m_lastOpOk = true;
    m_readOnNextGet = false;
    status("Ready...");
    return true;
}

bool C3640::SendAll()
{
    if (!online())
        return false;
    // The same list serves the comparison before sending and the learning afterwards; the two must
    // cover the same parts, or later audits would compare against the wrong values.
    const QList<AuditBaseline::Part> parts = AuditBaseline::fullSet(Family::F3640, false, false);
    AuditedWrite audit(*this, QStringLiteral("Transmit parameters"), auditFirmware());
    audit.setChanges(m_received.changes(m_params, parts));
    struct Step {
        RecordKind kind;
        const char* statusText;
        const char* failure;
    };
    static const Step steps[] = {
        {RecordKind::System, "Sending System Parameters", "Unable to Send System Parameters\nCommunication with Flowmeter Failed"},
        {RecordKind::Section, "Sending Section Parameters", "Unable to Send Section Parameters\nCommunication with Flowmeter Failed"},
        {RecordKind::Path, "Sending Path Parameters", "Unable to Send Path Parameters\nCommunication with Flowmeter Failed"},
        {RecordKind::Level, "Sending Level Parameters", "Unable to Send Level Parameters\nCommunication with Flowmeter Failed"},
        {RecordKind::Output, "Sending Analog Output Parameters", "Unable to send Analog Parameters\nCommunication with Flowmeter Failed"},
        {RecordKind::Relay, "Sending Contact Closure Parameters", "Unable to send Relay Parameters\nCommunication with Flowmeter Failed"},
    };
    // Seven steps: six groups and the flowmeter ID. The datalog record is not among them; it goes
    // out through SetDatalogParams, which asks the user first.
    ProgressScope progress(QStringLiteral("Sending parameters"), 7);
    int done = 0;
    // Groups sent before the failure stay in the meter, as nothing is rolled back. m_received is
    // not updated on this path, since learn is reached after the last step.
    const auto fail = [&](const char* text) {
        if (CancelWasRequested())
            ResumeMeter();
        ReportFailure(QString::fromUtf8(text));
        return audit.finish(false);
    };
    for (const Step& step : steps) {
        status(step.statusText);
        progress.step(done++, QString::fromUtf8(step.statusText));
        const ItemPlace place = placeOf(step.kind);
        if (CancelRequested() || !sendTwice(place.writeCommand(), itemOf(m_params, place.base, place.words)))
            return fail(step.failure);
    }
    status("Setting Flowmeter ID");
    progress.step(done++, QStringLiteral("Setting Flowmeter ID"));
    if (CancelRequested() ||
        !sendTwice(block::WriteFlowMeterId, itemOf(m_params, kFlowMeterIdPlace.base, kFlowMeterIdPlace.words)))
        return fail("Unable to Set Flowmeter ID\nCommunication with Flowmeter Failed");
    progress.step(done);
    audit.finish(true);
    m_received.learn(m_params, parts);
    status("Ready...");
    return true;
}

// ---- connection -------------------------------------------------------------

bool C3640::Connect()
{
    if (m_connected)
        return true;
    if (!m_commCenter)
        return false;
    // Filled with the present address and settings as a starting point; chooseConnection may
    // change them, and what it leaves here is used below.
    ConnectionChoice choice;
    choice.modelCode = static_cast<int32_t>(ModelCode::M3640);
    choice.portNumber = 1;
    choice.meterId = m_meterAddress;
    choice.ipAddress = m_params.info().IPAddress;
    choice.serverPort = kTcpPort;
    if (!host().chooseConnection(choice))
        return false;
    // ends before the box that tells the result
    std::optional<ProgressScope> progress(std::in_place, QStringLiteral("Connecting to the meter"));
    // The chosen address is adopted for RS-485 alone; with any other protocol the earlier address
    // stays and is passed to AddLink.
    if (choice.protocol == LinkRs485)
        m_meterAddress = choice.meterId;
    const int32_t kind = LinkKindOf(choice);
    const int index = m_commCenter->AddLink(choice.ipAddress, kind, choice.portNumber, kBaud, 0,
                                            kind == LinkRs485 ? 1 : 0, choice.serverPort, m_meterAddress);
    if (index < 0) {
        host().message(QStringLiteral("A problem has occurred connecting to the comm center\n\n") + PortInUseText(choice.portNumber));
        return false;
    }
    m_linkIndex = index;
    // The number must be known before ConnectLink opens the link, as a modem has to dial it.
    if (kind == LinkModem)
        m_commCenter->SetLinkPhone(index, choice.phone);
    m_connected = m_commCenter->ConnectLink(index, kind);
    ConnectFailure failure;
    failure.modelCode = m_modelCode;
    LinkSummary summary;
    // Gathered while the link entry still exists, because the failure branch below closes it. The
    // same holds for openFailure, which is read from the link before CloseLinkEntry.
    if (LinkSummaryOf(*m_commCenter, index, AppSettingsPath(), summary))
        failure.link = LinkSummaryText(summary);
    if (!m_connected) {
        failure.cause = ConnectCause::LinkFailed;
        if (const CComm* link = m_commCenter->Link(index))
            failure.linkFailure = link->openFailure();
        ReportFailure(QStringLiteral("Not able to connect to meter\n\n") + ConnectFailureText(failure));
        // a failed attempt must not keep the port for the next one
        m_commCenter->CloseLinkEntry(index);
        m_linkIndex = -1;
        return false;
    }
    bool verified = false;
    // An open port says nothing about what is at its other end, so the meter has to answer an
    // attention. It is then told to resume after 150 ms, since attention leaves it waiting.
    if (const LinkLease held = lease(); held && m_protocol.Attention(*held, true)) {
        PumpDelay(150);
        m_protocol.ResumeMeter(*held);
        verified = true;
    } else if (held && CancelWasRequested()) {
        // an attention the meter took but answered too late must not leave it waiting
        m_protocol.ResumeMeter(*held);
    } else if (held) {
        // Taken before the probe, which talks over the same link and could bring in bytes of its
        // own. A model found by the probe gives OtherFamily, bytes without a known model
        // NotThisFamily, and silence NoReply.
        const bool answered = held->receivedSinceOpen() > 0;
        failure.otherModel = ProbeOtherFamily(*held, m_modelCode, m_meterAddress);
        failure.cause = failure.otherModel ? ConnectCause::OtherFamily
                        : answered         ? ConnectCause::NotThisFamily
                                           : ConnectCause::NoReply;
    }
    if (verified) {
        progress.reset();
        host().message(QStringLiteral("Connection to meter verified"));
    } else {
        ReportFailure(QStringLiteral("Connection to meter not verified\n\n") + ConnectFailureText(failure));
        Disconnect();
    }
    // Disconnect has cleared the flag if the meter was not verified, so an open link without a
    // proven meter is reported as false.
    return m_connected;
}

// Calling it again does nothing, so a failed Connect and the destructor can both rely on it. The
// parameters stay in the object for work offline.
void C3640::Disconnect()
{
    if (!m_connected)
        return;
    if (m_commCenter)
        m_commCenter->CloseLinkEntry(m_linkIndex);
    m_linkIndex = -1;
    m_connected = false;
    // The next connection may reach another meter.
    m_received.forget();
}

// True says that there was a link to send on, not that the meter confirmed anything.
bool C3640::ResumeMeter()
{
    const LinkLease held = lease();
    if (!held)
        return false;
    m_protocol.ResumeMeter(*held);
    return true;
}

bool C3640::SendRunCommand()
{
    const LinkLease held = lease();
    if (!held)
        return false;
    AuditedWrite audit(*this, QStringLiteral("Send run command"), auditFirmware());
    return audit.finish(m_protocol.SendRunCommand(*held));
}

bool C3640::SetSectionVolume(int section, float value)
{
    const LinkLease held = lease();
    if (section < 0 || section >= m_sectionCount || !held)
        return false;
    AuditedWrite audit(*this, QStringLiteral("Set section volume"), auditFirmware());
    // Sections count from 0 in the code and from 1 in the audit, so section 0 appears as "Section
    // 1". The old volume comes from the live data, or is "?" when no poll time is recorded.
    audit.addChange(QStringLiteral("Section %1.SectionVolume").arg(section + 1),
                    m_lastPollTime > 0 ? NumberText(double(GetSectionVolume(section))) : QStringLiteral("?"),
                    NumberText(double(value)));
    return audit.finish(m_protocol.SetSectionVolume(*held, section, value));
}

bool C3640::ReadWaveform(void* buffer, int size, int channel, int option)
{
    const LinkLease held = lease();
    if (!buffer || size <= 0 || !held)
        return false;
    return m_protocol.ReadWaveform(*held, bytesOf(buffer, size), channel, option);
}

// ---- data log -----------------------------------------------------------------

namespace {
// Log 1 is the main log; any other number is treated as the temporary one.
int blockSizeOf(int log) { return BlockSizeWords(log == 1 ? LogFile::Main : LogFile::Temporary); }
}

// Zero also stands for a missing link or an unusable buffer.
int C3640::ReadLogDirectory(void* buffer, int size)
{
    const LinkLease held = lease();
    if (!buffer || size <= 0 || !held)
        return 0;
    return m_protocol.ReadLogDirectory(*held, bytesOf(buffer, size));
}

bool C3640::ReadLogBlock(int log, int block, int wordCount, std::span<uint8_t> buffer)
{
    const LinkLease held = lease();
    return held && m_protocol.ReadLogBlock(*held, log, block, wordCount, buffer);
}

bool C3640::ReadLogBlocks(int log, int block, int wordCount, std::span<uint8_t> buffer)
{
    const LinkLease held = lease();
    return held && m_protocol.ReadLogBlocks(*held, log, block, wordCount, buffer);
}

// This form checks the word count against one block of the chosen log before it builds the span.
// The buffer must hold 4 bytes per word, so 64 words need 256 bytes.
bool C3640::ReadLogBlock(int log, int block, int wordCount, void* buffer)
{
    if (!buffer || wordCount <= 0 || wordCount > blockSizeOf(log))
        return false;
    return ReadLogBlock(log, block, wordCount, bytesOf(buffer, 4 * wordCount));
}

bool C3640::ReadLogBlocks(int log, int block, int wordCount, void* buffer)
{
    if (!buffer || wordCount <= 0 || wordCount > blockSizeOf(log))
        return false;
    return ReadLogBlocks(log, block, wordCount, bytesOf(buffer, 4 * wordCount));
}

void C3640::CancelTransfer()
{
    m_protocol.CancelTransfer();
}

// ---- live data ------------------------------------------------------------------

bool C3640::Poll(bool simulate)
{
    // Simulation needs no link and fills the same live data, so the accessors below work alike on
    // it.
    if (simulate) {
        SimulateLive(m_live, m_params, {m_sectionCount, false, true}, m_lastPollTime);
        m_pollOk = true;
        return true;
    }
    m_pollOk = false;
    // held for the whole poll: the waits may run a disconnect
    const LinkLease held = lease();
    if (!held)
        return false;
    namespace live = map3640::live;
    uint8_t item[4 * live::Words];
    // One attempt, without the retry of receiveTwice. On failure m_live keeps the previous
    // readings and m_pollOk tells that they are not new.
    if (!m_protocol.ReceiveItem(*held, block::LiveItem, item))
        return false;
    // Both take a word index into the item, so w = 3 reads bytes 12 to 15; f reads the word as a
    // float and i as a signed integer.
    auto f = [&](int w) { return block::getFloat(item + 4 * w); };
    auto i = [&](int w) { return static_cast<int32_t>(block::getWord(item + 4 * w)); };
    // The loop runs over the slots of LiveData rather than this meter's sections, so that a slot
    // without a section gets NoValue and not a leftover reading.
    for (int s = 0; s < LiveData::kSections; ++s) {
        const bool has = s < m_sectionCount;
        m_live.SectionFlow[s] = has ? f(live::section(s, live::Flow)) : NoValue;
        m_live.SectionVolumeTotal[s] = has ? f(live::section(s, live::Volume)) : NoValue;
        m_live.SectionTemperature[s] = has ? f(live::section(s, live::Temperature)) : NoValue;
        m_live.SectionLevel[s] = has ? f(live::section(s, live::Level)) : NoValue;
        // The per-section, per-path and per-input status fields are zeroed because this family
        // packs its states into PathWord, SectionWord and LevelWord, which the status accessors
        // decode.
        m_live.SectionStatus[s] = 0;
    }
    m_live.TotalFlow = f(live::TotalFlow);
    m_live.TotalVolume = f(live::TotalVolume);
    m_live.PathWord = i(live::PathWord);
    m_live.SectionWord = i(live::SectionWord);
    m_live.LevelWord = i(live::LevelWord);
    // Each quantity is a run of words with one per path, so the item has to carry kPaths values
    // for each of them.
    for (int p = 0; p < LiveData::kPaths; ++p) {
        m_live.PathVelocity[p] = f(live::PathVelocity + p);
        m_live.PathVSound[p] = f(live::PathVSound + p);
        m_live.PathGainDb[p] = f(live::PathGainDb + p);
        m_live.PathGainPct[p] = f(live::PathGainPct + p);
        m_live.PathSnr[p] = f(live::PathSnr + p);
        m_live.PathEnvelopeFwd[p] = f(live::PathEnvelopeFwd + p);
        m_live.PathEnvelopeRev[p] = f(live::PathEnvelopeRev + p);
        m_live.PathTravelFwd[p] = f(live::PathTravelFwd + p);
        m_live.PathTravelRev[p] = f(live::PathTravelRev + p);
        m_live.PathDeltaTime[p] = f(live::PathDeltaTime + p);
        m_live.PathStatus[p] = 0;
    }
    for (int input = 0; input < LiveData::kLevels; ++input) {
        const bool has = input < m_levelCount;
        m_live.LevelValue[input] = has ? f(live::LevelValue + input) : NoValue;
        m_live.LevelBits[input] = has ? i(live::LevelBits + input) : 0;
        m_live.LevelStatus[input] = 0;
    }
    PumpDelay(100);
    // Uses the lease taken at the start instead of asking for a new one, since the connection may
    // have been closed during the wait just before.
    m_protocol.ResumeMeter(*held);
    m_pollOk = true;
    return true;
}

// ---- status accessors ---------------------------------------------------------

namespace {
using namespace status3640;
}

// The sections share one status word: sectionSlot finds where a section's bits begin, and the
// constant picks the state within them.
bool C3640::IsSectionStatusValid(int section) { return bit(m_live.SectionWord, sectionSlot(section) + SectionValidBit); }
bool C3640::IsSectionFailed(int section) { return bit(m_live.SectionWord, sectionSlot(section) + SectionFailedBit); }
bool C3640::IsPathSubstitution(int section) { return bit(m_live.SectionWord, sectionSlot(section) + SectionSubstitutionBit); }
bool C3640::IsLearnMode(int section) { return bit(m_live.SectionWord, sectionSlot(section) + SectionLearnBit); }
// A three-bit field, so the result lies between 0 and 7.
int C3640::GetIntegrationMethod(int section) { return threeBits(m_live.SectionWord, sectionMethodBit(sectionSlot(section))); }
bool C3640::IsSectionFull(int section) { return bit(m_live.SectionWord, sectionSlot(section) + SectionFullBit); }

bool C3640::IsPathActive(int section, int path)
{
    if (!sectionInRange(section) || !pathInRange(path))
        return false;
    // Comes from the PathEnable mask in the parameters, not from live data: a path that fails at
    // the moment still counts as active.
    return pathInMask(m_params.record<SectionParams>(section).PathEnable, path);
}

bool C3640::IsPathShown(int section, int path)
{
    if (!sectionInRange(section) || !pathInRange(path))
        return false;
    // In playback the record decides, not the parameters in the object: a path is shown if the
    // record has a velocity for it, whichever section is asked about.
    return m_playback ? m_live.PathVelocity[path] != NoValue : IsPathActive(section, path);
}

// The failure bits are kept per path and not per section; the section is merely checked for range
// here and in the three accessors that follow. The zero-crossing bits lie in LevelWord, not in
// PathWord.
bool C3640::IsPathFailed(int s, int p) { return sectionInRange(s) && pathInRange(p) && bit(m_live.PathWord, p + PathFailBit); }
bool C3640::IsPathOutOfWater(int s, int p) { return sectionInRange(s) && pathInRange(p) && bit(m_live.PathWord, p + PathOutOfWaterBit); }
bool C3640::IsPathVelocityError(int s, int p) { return sectionInRange(s) && pathInRange(p) && bit(m_live.PathWord, p + PathVelocityErrorBit); }
bool C3640::IsZeroCrossing(int s, int p) { return sectionInRange(s) && pathInRange(p) && bit(m_live.LevelWord, p + ZeroCrossingBit); }

int C3640::GetPathStatusCode(int path)
{
    if (!pathInRange(path))
        return 0;
    // Each state has its own power of two, so they can be told apart in the sum: a failed path
    // that also has a zero crossing gives 1 + 8 = 9.
    return (bit(m_live.PathWord, path + PathFailBit) ? 1 : 0) + (bit(m_live.PathWord, path + PathOutOfWaterBit) ? 2 : 0) +
           (bit(m_live.PathWord, path + PathVelocityErrorBit) ? 4 : 0) + (bit(m_live.LevelWord, path + ZeroCrossingBit) ? 8 : 0);
}

bool C3640::IsOpenChannel() { return m_params.system().PipeOC == 1; }

int32_t C3640::GetLevelEnable(int section)
{
    return sectionInRange(section) ? m_params.record<SectionParams>(section).LevelEnable : 0;
}

int32_t C3640::GetPathEnable(int section)
{
    return sectionInRange(section) ? m_params.record<SectionParams>(section).PathEnable : 0;
}

int C3640::GetLevelStatus(int input) { return threeBits(m_live.LevelWord, levelStatusBit(levelSlot(input))); }

// ---- parameter files ------------------------------------------------------------

bool C3640::LoadBinary(const QString& path, int64_t offset)
{
    // The flags change after a successful load alone. m_received is not told of the new values,
    // since a file shows nothing about the meter; a later send lists them as changes against what
    // the meter last held.
    if (!loadBinary(m_params, ModelCode::M3640, path, offset))
        return false;
    m_paramsValid = true;
    m_lastOpOk = false;
    m_readOnNextGet = false;
    return true;
}

bool C3640::SaveBinary(const QString& path, int64_t offset)
{
    if (!saveBinary(m_params, ModelCode::M3640, path, offset))
        return false;
    m_lastOpOk = false;
    return true;
}

bool C3640::WriteTextFile(const QString& path)
{
    return writeTextFile(m_params, ModelCode::M3640, path);
}

bool C3640::ReadTextFile(const QString& path)
{
    if (!readTextFile(m_params, ModelCode::M3640, path))
        return false;
    m_paramsValid = true;
    m_lastOpOk = false;
    m_readOnNextGet = false;
    return true;
}

bool C3640::PrintParameters(const QString& title)
{
    return printParameters(m_params, ModelCode::M3640, title);
}

// Data sets on the PC: the shared data-set code, with this family's layout.
bool C3640::AppendLiveRecord(const QString& folder, const QString& prefix) { return m_dataSet.appendLiveRecord(folder, prefix, SectionMasksOf(*this)); }
int C3640::OpenDataSet(const QString& folder) { return m_dataSet.open(folder); }
int C3640::ReadDataSetRecord(int record, int section) { return m_dataSet.readRecord(record, section); }

// Empty until a firmware version has been read from a meter, so that an audit entry does not quote
// a default or a file's value as the meter's own.
QString C3640::auditFirmware() const { return m_firmwareRead ? AuditFirmwareText(m_params.info().Firmware) : QString(); }
