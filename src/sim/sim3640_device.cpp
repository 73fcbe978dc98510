#include "sim/sim3640_device.h"

#include "meter/map_3640.h"
#include "params/binary_param_file.h"
#include "params/param_file.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim3640 {
namespace {

// The totals count from a month back, so logged days never read negative.
constexpr double kVolumeEpoch = sim::kMeasuringSinceSeconds;
// The program's receive buffer, which bounds what a whole-block reply may hold.
constexpr int kReceiveBufferBytes = 65600;

// Bytes a write request carries after its frame.
int payloadBytes(int command)
{
    // Write codes lie above ReadClock, and SectionVolume is named because it carries data too.
    // Other commands, and codes without a row, count as a bare frame.
    if (command == block::SectionVolume || command > block::ReadClock) {
        const auto row = block::commandRow(command);
        return row ? static_cast<int>(4 * row->words) : 0;
    }
    return 0;
}

QByteArray wordsToBytes(const uint32_t* words, int count)
{
    QByteArray out(4 * count, '\0');
    for (int i = 0; i < count; ++i)
        block::putWord(reinterpret_cast<uint8_t*>(out.data()) + 4 * i, words[i]);
    return out;
}

// Any real meter keeps N consistent with what it logs.
void normaliseValueCounts(ParameterSet& set)
{
    DatalogParams d = set.record<DatalogParams>();
    // Both counts are derived from the layouts that the same settings produce, so whatever the
    // loaded or default set held in them is overwritten.
    d.MainNumParameters = mainLayout(d).valuesPerRecord();
    d.TempNumParameters = tempLayout(d).valuesPerRecord();
    set.put(0, d);
}

} // namespace

Device::Device()
    : m_params(Family::F3640),
      m_measure(m_params, QDateTime::currentMSecsSinceEpoch() / 1000.0 - kVolumeEpoch),
      m_now([] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; })
{
    m_params.applyDefaults();
    normaliseValueCounts(m_params);
    // The initializer list built a measurement before the defaults were in place and read the
    // system clock directly, so it did not depend on m_now. This one replaces it, and the log
    // needs it in its final form.
    m_measure = Measurement(m_params, now() - kVolumeEpoch);
    rebuildLog();
}

QString Device::model() const { return modelName(ModelCode::M3640); }

void Device::setTimeSource(std::function<double()> source)
{
    // Installed first, since the measurement's starting point and the log are both counted from
    // the new time. The source is called at once and so must be callable.
    m_now = std::move(source);
    m_measure = Measurement(m_params, now() - kVolumeEpoch);
    rebuildLog();
}

bool Device::loadStateFile(const QString& path, QString* error)
{
    // The model code is checked ahead of the load, so a file for another meter gets its own
    // message. Each failure writes to error, which must be a valid pointer.
    const auto code = binaryFileModel(path);
    if (!code) {
        *error = QStringLiteral("cannot read a parameter file from %1").arg(path);
        return false;
    }
    if (*code != static_cast<int32_t>(ModelCode::M3640)) {
        *error = QStringLiteral("%1 is not a 3640 parameter file (model code %2)").arg(path).arg(*code);
        return false;
    }
    ParameterSet loaded(Family::F3640);
    if (!loadBinary(loaded, ModelCode::M3640, path)) {
        *error = QStringLiteral("cannot load %1").arg(path);
        return false;
    }
    // Nothing in the device changes before this point, so a failed load keeps the old parameters
    // and log.
    m_params = loaded;
    normaliseValueCounts(m_params);
    m_measure = Measurement(m_params, now() - kVolumeEpoch);
    rebuildLog();
    return true;
}

void Device::rebuildLog()
{
    m_log.rebuild(m_params.record<DatalogParams>(), m_measure, m_clock.meterTime(now()), m_clock.twelveHour(),
                  m_logSettings.records);
}

void Device::setLogSettings(const LogSettings& settings)
{
    m_logSettings = settings;
    applyLogSettings(m_params, settings);
    normaliseValueCounts(m_params);
    if (settings.twelveHour)
        m_clock.setTwelveHour(true);
    rebuildLog();
}

void Device::enterTransfer()
{
    // Repeated requests within one transfer return here, so the note appears once per stop.
    if (m_stopped)
        return;
    m_stopped = true;
    if (m_note)
        m_note(QStringLiteral("3640 stopped for a transfer"));
}

void Device::leaveTransfer(const char* why)
{
    // Does not look at m_stopped itself: Resume tests it before calling, while Run calls
    // regardless and gives a note each time.
    if (m_note)
        m_note(QString::fromLatin1(why));
    m_stopped = false;
}

QByteArray Device::itemWords(int base, int words) const
{
    const auto image = m_params.image();
    // Makes a deep copy, so the reply stays valid if the image changes. The word offset becomes
    // bytes here: base 59 starts at byte 236.
    return QByteArray(reinterpret_cast<const char*>(image.data()) + 4 * base, 4 * words);
}

void Device::storeWords(int base, QByteArrayView bytes)
{
    const auto image = m_params.image();
    // The image is patched in a copy and handed back whole through setImage(). The number of bytes
    // given decides how much is overwritten, so the length must have been checked before the call.
    std::vector<std::byte> copy(image.begin(), image.end());
    std::memcpy(copy.data() + 4 * base, bytes.data(), static_cast<size_t>(bytes.size()));
    m_params.setImage(copy);
}

sim::FrameScan Device::scan(QByteArrayView pending) const
{
    if (!block::headerMatches(std::span(reinterpret_cast<const uint8_t*>(pending.data()), size_t(pending.size()))))
        return {sim::FrameScan::Garbage, 1};
    if (pending.size() < block::kFrameBytes)
        return {sim::FrameScan::NeedMore, 0};
    const auto frame = std::span(reinterpret_cast<const uint8_t*>(pending.data()), block::kFrameBytes);
    const auto request = block::decodeFrame(frame);
    if (!request)
        return {sim::FrameScan::Garbage, 1};
    const qsizetype length = block::kFrameBytes + payloadBytes(request->command);
    if (pending.size() < length)
        return {sim::FrameScan::NeedMore, 0};
    return {sim::FrameScan::Complete, length};
}

QByteArray Device::logBlockReply(const block::Request& r, QByteArrayView frame) const
{
    const int log = r.selector == 1 ? 1 : 0;
    const int maxWords = static_cast<int>((kReceiveBufferBytes - block::kFrameBytes - block::kSubBlockTrailerBytes) / 4);
    std::vector<uint32_t> words;
    bool subBlock = r.subWords != 0;
    if (subBlock) {
        const int offset = r.subIndex * block::kMaxSubBlockWords;
        if (r.subWords > block::kMaxSubBlockWords || offset + r.subWords > r.count)
            return {};
        words = m_log.read(log, r.extra, offset, r.subWords);
    } else {
        if (r.count == 0 || r.count > maxWords)
            return {};
        words = m_log.read(log, r.extra, 0, r.count);
    }
    QByteArray reply(frame.data(), frame.size());
    reply += wordsToBytes(words.data(), static_cast<int>(words.size()));
    if (subBlock) {
        uint16_t sum = 0;
        for (qsizetype i = block::kFrameBytes; i < reply.size(); ++i)
            sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(reply[i]));
        reply.append(static_cast<char>(sum & 0xFF));
        reply.append(static_cast<char>(sum >> 8));
    }
    return reply;
}

QByteArray Device::serve(QByteArrayView request)
{
    if (request.size() < block::kFrameBytes)
        return {};
    const QByteArrayView frame = request.first(block::kFrameBytes);
    const auto r = block::decodeFrame(std::span(reinterpret_cast<const uint8_t*>(frame.data()), block::kFrameBytes));
    if (!r || request.size() != block::kFrameBytes + payloadBytes(r->command))
        return {};
    const QByteArrayView payload = request.sliced(block::kFrameBytes);
    const QByteArray echo(frame.data(), frame.size());
    const double t = now();

    switch (r->command) {
    case block::Attention:
        return echo;
    case block::Resume:
        if (m_stopped)
            leaveTransfer("3640 resumed normal operation");
        return {};
    case block::Run:
        leaveTransfer("3640 run command");
        return {};
    default:
        break;
    }

    enterTransfer();
    switch (r->command) {
    case block::Firmware: {
        const float firmware = m_params.info().Firmware;
        const uint32_t word = std::isfinite(firmware) && firmware >= 0 && firmware < 4.2e9f
                                  ? static_cast<uint32_t>(firmware) : 0u;
        return echo + wordsToBytes(&word, 1);
    }
    case block::Waveform: {
        const auto samples = waveform(m_params, m_measure, t, r->selector, r->extra);
        QByteArray reply = echo;
        reply.resize(block::kFrameBytes + 4 * 1000);
        for (int i = 0; i < 1000; ++i)
            block::putFloat(reinterpret_cast<uint8_t*>(reply.data()) + block::kFrameBytes + 4 * i,
                            samples[static_cast<size_t>(i)]);
        return reply;
    }
    case block::LogDirectory: {
        auto dir = m_log.directory();
        reportDirectory(dir.data(), m_params.record<DatalogParams>().TempMain, m_logSettings);
        block::Frame f;
        std::memcpy(f.data(), frame.data(), block::kFrameBytes);
        f[block::kOffSelector] = (dir[0] + dir[1]) > 0 ? 1 : 0xFF;   // -1: nothing logged
        block::seal(f);
        return QByteArray(reinterpret_cast<const char*>(f.data()), block::kFrameBytes) +
               wordsToBytes(dir.data(), kDirectoryWords);
    }
    case block::LogBlock:
        return logBlockReply(*r, frame);
    case block::SectionVolume:
        if (r->extra < kSections)
            m_measure.setSectionVolume(r->extra, block::getFloat(reinterpret_cast<const uint8_t*>(payload.data())), t);
        return echo;
    case block::LiveItem: {
        const LiveItem live = m_measure.liveAt(t);
        return echo + wordsToBytes(live.data(), kLiveWords);
    }
    case block::ReadClock: {
        const auto words = m_clock.read(t);
        QByteArray reply = echo;
        for (int32_t w : words) {
            const uint32_t u = static_cast<uint32_t>(w);
            reply += wordsToBytes(&u, 1);
        }
        return reply;
    }
    case block::WriteClock: {
        std::array<int32_t, 10> words{};
        for (int i = 0; i < 10; ++i)
            words[static_cast<size_t>(i)] =
                static_cast<int32_t>(block::getWord(reinterpret_cast<const uint8_t*>(payload.data()) + 4 * i));
        m_clock.set(words, t);
        return echo;
    }
    default:
        break;
    }

    const bool write = r->command > block::ReadClock;
    const auto place = map3640::placeOfCommand(write ? r->command - block::kWriteOffset : r->command);
    if (!place)
        return {};
    if (!write) {
        QByteArray item = itemWords(place->base, place->words);
        if (place->kind == RecordKind::Datalog)
            reportDatalogItem(reinterpret_cast<uint32_t*>(item.data()), m_logSettings);
        return echo + item;
    }
    storeWords(place->base, payload);
    if (place->kind == RecordKind::Datalog)
        rebuildLog();   // new logger settings start a new log
    return echo;
}

int Device::commandOf(QByteArrayView request) const
{
    if (request.size() < block::kFrameBytes)
        return -1;
    const auto r = block::decodeFrame(std::span(reinterpret_cast<const uint8_t*>(request.data()), block::kFrameBytes));
    return r ? r->command : -1;
}

QByteArray Device::exceptionReply(QByteArrayView) const
{
    return {};   // the block protocol has no error reply: the meter stays silent
}

void Device::corruptCheck(QByteArray& reply) const
{
    // XOR with a nonzero constant is certain to change the byte, for example 0x10 to 0x4A. Replies
    // shorter than a frame are left alone.
    if (reply.size() >= block::kFrameBytes)
        reply[block::kOffChecksum] = static_cast<char>(reply[block::kOffChecksum] ^ 0x5A);
}

void Device::misaddress(QByteArray& reply) const
{
    // an echo that names another device in its header, sealed with a valid checksum
    if (reply.size() < block::kFrameBytes)
        return;
    block::Frame f;
    std::memcpy(f.data(), reply.constData(), block::kFrameBytes);
    f[block::kOffHeaderFill] = static_cast<uint8_t>(m_address + 1);
    block::seal(f);
    std::memcpy(reply.data(), f.data(), block::kFrameBytes);
}

std::unique_ptr<sim::SimDevice> makeDevice(const sim::SimOptions& options, sim::LinkKind, const sim::NoteSink& note,
                                           QString* error)
{
    auto device = std::make_unique<Device>();
    if (!options.stateFile.isEmpty() && !device->loadStateFile(options.stateFile, error))
        return nullptr;
    if (options.id > 0)
        device->setAddress(options.id);
    device->setLogSettings(options.log);
    device->setNoteSink(note);
    return device;
}

} // namespace sim3640
