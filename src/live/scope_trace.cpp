/*
 * Turns waveform samples into traces and moves traces to and from text. A sweep takes its period
 * from the clock, its window from the travel times, and then ScopeSweepTrace scales the raw values
 * and gives them times. ScopeTraceText stores the volts and the window but no times, so
 * ParseScopeTrace works the times out again from the window. Bytes from a file go through linesOf
 * and numbersOf, and the first line that does not fit ends the parse with a reason. Nothing is
 * shared between calls.
 */
#include "live/scope_trace.h"

#include "base/regular_file.h"
#include "base/save_file.h"
#include "datalog/field_parser.h"
#include "params/parameter_set.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <string_view>
#include <vector>

// Zoom 1 at 10 MHz gives 1 x 1e6 / 1e7 = 0.1 us, so 500 samples span 50 us; zoom 8 gives 0.8 us
// and 400 us.
double ScopeSamplePeriodUs(int zoom, float sysClock)
{
    return zoom * 1e6 / SysClockHz(sysClock);
}

ScopeWindow ScopeSweepWindow(double periodUs, float fwdTravelS, float revTravelS)
{
    // Seconds to microseconds. With both travel times at 0.0001 s the mean is 100 us, and a period
    // of 0.1 us puts the window at 75 to 125. One NaN or infinite time makes the mean not finite,
    // and a mean of 1e9 us (1,000 s) or more is refused too; both start the window at 0.
    const double mean = (double(fwdTravelS) + double(revTravelS)) / 2.0 * 1e6;
    ScopeWindow w;
    // A value the meter did not report (NoValue) is no time at all.
    w.start = std::isfinite(mean) && std::fabs(mean) < 1e9 ? mean - 250.0 * periodUs : 0.0;
    // Derived from the start, so the width stays 500 periods in the fallback as well.
    w.end = w.start + kScopeSamples * periodUs;
    return w;
}

QStringList ScopeReadoutTexts(const ScopeReadouts& r)
{
    return {QString::asprintf("Velocity: %.3f", r.velocity),   QString::asprintf("Gain dB: %.1f", r.gainDb),
            QString::asprintf("Gain %%: %.1f", r.gainPct),     QString::asprintf("FwdT: %.1f us", r.fwdTravelUs),
            QString::asprintf("RevT: %.1f us", r.revTravelUs), QString::asprintf("DeltaT: %.1f ns", r.deltaNs)};
}

// Leaves the readouts at zero and hasReadouts false; a caller that has measurements fills them in
// afterwards.
ScopeTrace ScopeSweepTrace(const std::array<float, kScopeWaveformValues>& adc, double periodUs, ScopeWindow window)
{
    ScopeTrace t;
    t.window = window;
    for (int i = 0; i < kScopeSamples; ++i) {
        t.times[size_t(i)] = window.start + i * periodUs;
        t.forward[size_t(i)] = ScopeAdcVolts(adc[size_t(i)]);
        // The reverse samples follow the 500 forward ones, so reverse sample 0 is adc[500]. A raw
        // 51 becomes 51 x 5 / 255 = 1 V.
        t.reverse[size_t(i)] = ScopeAdcVolts(adc[size_t(kScopeSamples + i)]);
    }
    return t;
}

QByteArray ScopeTraceText(const ScopeTrace& t)
{
    const ScopeReadouts& r = t.readouts;
    // The window end goes before its start, and ParseScopeTrace relies on that order. Both are
    // rounded to whole microseconds: 75.4 to 125.4 is saved as 125,75. asprintf writes a decimal
    // point whatever the locale, which keeps the commas free to separate fields.
    QByteArray out = QString::asprintf("%.3f,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%.0f,%.0f\r\n", r.velocity,
                                       r.soundVelocity, r.gainDb, r.gainPct, r.snr, r.fwdTravelUs, r.revTravelUs,
                                       r.deltaNs, r.fwdEnvelopeUs, r.revEnvelopeUs, t.window.end, t.window.start)
                         .toLatin1();
    // A line such as "1.000,1.000" with CR LF takes 13 bytes, so 16 a line normally avoids
    // regrowth; longer values still fit, as the array grows.
    out.reserve(out.size() + kScopeSamples * 16);
    for (int i = 0; i < kScopeSamples; ++i)
        out += QString::asprintf("%.3f,%.3f\r\n", t.forward[size_t(i)], t.reverse[size_t(i)]).toLatin1();
    return out;
}

bool WriteScopeTrace(const QString& path, const ScopeTrace& trace, QString* error)
{
    SaveFile file(path);
    if (!file.open()) {
        if (error)
            *error = QStringLiteral("Unable to open file for writing: %1").arg(path);
        return false;
    }
    // commit() is reached only after a successful write, so an incomplete text does not replace
    // the file at `path`.
    if (!file.write(ScopeTraceText(trace)) || !file.commit()) {
        if (error)
            *error = QStringLiteral("Unable to write file: %1 (cause %2)").arg(path).arg(file.error());
        return false;
    }
    return true;
}

namespace {

// The lines of a text: "\n" or "\r\n" ends a line; a last line without an end counts.
std::vector<std::string_view> linesOf(const QByteArray& bytes)
{
    std::vector<std::string_view> lines;
    // The views returned point into `bytes`, which must outlive them unchanged.
    const std::string_view all(bytes.constData(), size_t(bytes.size()));
    size_t from = 0;
    while (from < all.size()) {
        size_t end = all.find('\n', from);
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(from, end - from);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        // Steps over the line end. A final "\n" therefore adds no empty line, while an empty line
        // in the middle is kept and counted, so line numbers in messages match the file.
        from = end + 1;
    }
    return lines;
}

// The first `count` comma-separated fields of a line as finite numbers.
bool numbersOf(std::string_view line, int count, double* out)
{
    // A single number is read from the whole line, without splitting it into fields.
    if (count == 1) {
        const auto v = LeadingNumber(line);
        if (!v || !std::isfinite(*v))
            return false;
        out[0] = *v;
        return true;
    }
    const LineFields fields(line);
    // Further fields are ignored; only too few are an error.
    if (fields.count() < count)
        return false;
    for (int k = 0; k < count; ++k) {
        const auto text = fields.field(k);
        const auto v = text ? LeadingNumber(*text) : std::nullopt;
        if (!v || !std::isfinite(*v))
            return false;
        // Values before a bad field are already stored by the time false is returned, so `out` may
        // be used only after true.
        out[k] = *v;
    }
    return true;
}

QString numbersExpected(int line, int count)
{
    return count == 1 ? QStringLiteral("Line %1 does not hold a number.").arg(line)
                      : QStringLiteral("Line %1 does not hold the %2 numbers expected.").arg(line).arg(count);
}

} // namespace

std::optional<ScopeTrace> ParseScopeTrace(const QByteArray& bytes, bool dat, QString* reason)
{
    auto refuse = [&](const QString& why) -> std::optional<ScopeTrace> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    if (bytes.size() > kScopeFileLimit)
        return refuse(QStringLiteral("It is larger than a waveform file can be (%1 bytes).").arg(bytes.size()));
    const std::vector<std::string_view> lines = linesOf(bytes);
    // 1,000 lines for a ".dat", 501 for the save format. Checking this first keeps every later
    // index into `lines` in range; surplus lines are ignored.
    const int needed = dat ? kScopeWaveformValues : 1 + kScopeSamples;
    if (int(lines.size()) < needed)
        return refuse(QStringLiteral("It holds %1 lines; a waveform file has %2.").arg(lines.size()).arg(needed));

    ScopeTrace t;
    if (dat) {
        t.window = {0.0, 50.0};
        for (int i = 0; i < kScopeWaveformValues; ++i) {
            double v = 0;
            if (!numbersOf(lines[size_t(i)], 1, &v))
                return refuse(numbersExpected(i + 1, 1));
            (i < kScopeSamples ? t.forward[size_t(i)] : t.reverse[size_t(i - kScopeSamples)]) = ScopeAdcVolts(v);
        }
        // The same spacing as the fixed window: 500 samples x 0.1 us = 50 us.
        for (int i = 0; i < kScopeSamples; ++i)
            t.times[size_t(i)] = i * 0.1;
        return t;
    }

    double h[12];
    if (!numbersOf(lines[0], 12, h))
        return refuse(numbersExpected(1, 12));
    // The field order must stay that of ScopeTraceText; the last two, end and start, go to the
    // window.
    t.readouts = {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], h[9]};
    t.hasReadouts = true;
    t.window = {h[11], h[10]};
    // Also refuses a window of zero width, which would put all samples at one time.
    if (!(t.window.end > t.window.start))
        return refuse(QStringLiteral("The window end (%1) is not after its start (%2).")
                          .arg(t.window.end)
                          .arg(t.window.start));
    // Samples start at the window start and the last lies one step before its end: 75 to 125 gives
    // a step of 0.1 and a last sample at 124.9.
    const double step = (t.window.end - t.window.start) / kScopeSamples;
    for (int i = 0; i < kScopeSamples; ++i) {
        double v[2];
        if (!numbersOf(lines[size_t(1 + i)], 2, v))
            return refuse(numbersExpected(i + 2, 2));
        t.forward[size_t(i)] = v[0];
        t.reverse[size_t(i)] = v[1];
        t.times[size_t(i)] = t.window.start + i * step;
    }
    return t;
}

// Only the part after the last dot counts: "a.DAT" matches, "a.dat.txt" does not.
bool IsScopeDatFile(const QString& path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("dat"), Qt::CaseInsensitive) == 0;
}

bool ReadScopeTraceFile(const QString& path, ScopeTrace& trace, QString* error)
{
    // A pipe or a device is no trace file, and reading one might never end.
    QFile file;
    if (!OpenRegularFile(file, path)) {
        if (error)
            *error = QStringLiteral("Unable tp open file for reading: %1").arg(path);
        return false;
    }
    QString reason;
    QByteArray bytes;
    if (file.size() > kScopeFileLimit) {
        reason = QStringLiteral("It is larger than a waveform file can be (%1 bytes).").arg(file.size());
    } else {
        // One byte past the limit is enough to tell a file that grew meanwhile.
        bytes = file.read(kScopeFileLimit + 1);
        if (file.error() != QFileDevice::NoError)
            reason = QStringLiteral("It could not be read (cause %1).").arg(int(file.error()));
    }
    std::optional<ScopeTrace> parsed;
    // An empty reason means the read went well. The parser repeats the size check, which catches
    // the extra byte of a file that grew.
    if (reason.isEmpty())
        parsed = ParseScopeTrace(bytes, IsScopeDatFile(path), &reason);
    if (!parsed) {
        if (error)
            *error = QStringLiteral("Unable to display the waveform file %1\n\n%2").arg(path, reason);
        return false;
    }
    // The only assignment to the caller's trace, made after the whole file has parsed.
    trace = *parsed;
    return true;
}
