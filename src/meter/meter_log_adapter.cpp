/*
 * Carries the datalog code's LogMeter calls over to a CMeter, turning spans and references into
 * the pointers and sizes it takes. Most calls go straight through; reading the parameters works on
 * a copy, setting them watches the operator's answers, and block reads check the destination
 * first.
 */
#include "meter/meter_log_adapter.h"

#include "meter/meter.h"
#include "platform/host_relay.h"

int CMeterLogAdapter::modelCode() { return m_meter.modelCode(); }

bool CMeterLogAdapter::isConnected() { return m_meter.IsConnected(); }

bool CMeterLogAdapter::getDatalogParams(DatalogParams& params)
{
    // Into a copy, so a failed read leaves the caller's record as it was.
    DatalogParams read = params;
    if (!m_meter.GetDatalogParams(&read, int(sizeof read)))
        return false;
    params = read;
    return true;
}

namespace {
// Passes everything to the installed host and notes a question answered No:
// the meter's set answers false both for that and for a failed send.
class NoWatch : public HostRelay {
public:
    // Both initializers run before setHost(), so they see the host that was in force and not this
    // object.
    NoWatch() : HostRelay(host()), m_inner(&host()) { setHost(this); }
    ~NoWatch() override { setHost(m_inner); }
    NoWatch(const NoWatch&) = delete;
    NoWatch& operator=(const NoWatch&) = delete;
    bool saidNo() const { return m_no; }

    bool askYesNo(const QString& text) override
    {
        const bool yes = HostRelay::askYesNo(text);
        // Sticky: one No is remembered whatever is answered afterwards.
        m_no = m_no || !yes;
        return yes;
    }

private:
    Host* m_inner;
    bool m_no = false;
};
}

LogMeter::SetResult CMeterLogAdapter::setDatalogParams(const DatalogParams& params)
{
    // Must be in place before the set asks anything. Success is tested first, so a No during a set
    // that still succeeds gives Done.
    NoWatch watch;
    if (m_meter.SetDatalogParams(&params, int(sizeof params)))
        return SetResult::Done;
    return watch.saidNo() ? SetResult::Declined : SetResult::Failed;
}

int CMeterLogAdapter::readLogDirectory(std::span<uint8_t> directory)
{
    return m_meter.ReadLogDirectory(directory.data(), int(directory.size()));
}

bool CMeterLogAdapter::getFirmwareText(QString& text) { return m_meter.GetFirmwareText(text, true); }

bool CMeterLogAdapter::getClock(ClockRecord& clock) { return m_meter.GetClock(&clock, int(sizeof clock)); }

bool CMeterLogAdapter::readLogBlock(int log, int block, int words, std::span<uint8_t> destination)
{
    // Only a bare pointer is passed on, so the room is checked here at 4 bytes a word: 16 words
    // need 64 bytes. Testing for words <= 0 first keeps a negative count from becoming a huge
    // size_t.
    if (words <= 0 || destination.size() < size_t(words) * 4)
        return false;
    return m_meter.ReadLogBlock(log, block, words, destination.data());
}

bool CMeterLogAdapter::readLogBlocks(int log, int block, int words, std::span<uint8_t> destination)
{
    if (words <= 0 || destination.size() < size_t(words) * 4)
        return false;
    return m_meter.ReadLogBlocks(log, block, words, destination.data());
}

void CMeterLogAdapter::cancelTransfer() { m_meter.CancelTransfer(); }

int64_t CMeterLogAdapter::meterTime() { return m_meter.GetMeterTime(); }

void CMeterLogAdapter::resumeMeter() { m_meter.ResumeMeter(); }
