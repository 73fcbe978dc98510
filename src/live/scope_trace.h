#pragma once
// The numbers and files of the processed signal viewer, without widgets: the
// sample period and window of a sweep, ADC units to volts, the read-out
// texts, the save format and the two formats it opens.
//
//   const double p = ScopeSamplePeriodUs(zoom, sys.SysClock);
//   ScopeTrace t = ScopeSweepTrace(samples, p, ScopeSweepWindow(p, fwdS, revS));
//   WriteScopeTrace(path, t, &error);    // header line, then 500 "fwd,rev" volts lines
//   ReadScopeTraceFile(path, t, &error); // ".dat": 1,000 ADC values; else the save format
//
// Opened files are outside bytes: a file that is too short, holds something
// other than numbers, has a window that does not run forward, or is far
// larger than a trace can be, is refused with the reason and the trace given
// is left as it was.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

inline constexpr int kScopeSamples = 500;
// The meter's waveform item: 500 forward then 500 reverse samples.
inline constexpr int kScopeWaveformValues = 2 * kScopeSamples;
inline constexpr int kScopeWaveformBytes = 4 * kScopeWaveformValues;
// No trace file comes near this; anything larger is not one.
inline constexpr qint64 kScopeFileLimit = 1 << 20;

// Microseconds between samples: zoom x 1,000,000 / SysClock in hertz (a
// clock of 0 counts as 10 MHz, one given in MHz is converted).
double ScopeSamplePeriodUs(int zoom, float sysClock);

// The time span shown, in microseconds.
struct ScopeWindow {
    double start = 0;
    double end = 50;
    bool operator==(const ScopeWindow&) const = default;
};
// 500 periods centred on the mean of the forward and reverse travel times
// (seconds, as the meter reports them). Without usable travel times (not
// reported, not finite) the window starts at 0.
ScopeWindow ScopeSweepWindow(double periodUs, float fwdTravelS, float revTravelS);

inline double ScopeAdcVolts(double adc) { return adc * 5.0 / 255.0; }

// The path's measurements, in the units the read-outs and the save format use.
struct ScopeReadouts {
    double velocity = 0;
    double soundVelocity = 0;
    double gainDb = 0;
    double gainPct = 0;
    double snr = 0;
    double fwdTravelUs = 0;
    double revTravelUs = 0;
    double deltaNs = 0;
    double fwdEnvelopeUs = 0;
    double revEnvelopeUs = 0;
};
// "Velocity: %.3f", "Gain dB: %.1f", "Gain %: %.1f", "FwdT: %.1f us",
// "RevT: %.1f us", "DeltaT: %.1f ns", in that order.
QStringList ScopeReadoutTexts(const ScopeReadouts& r);

// One forward and one reverse trace over a window.
struct ScopeTrace {
    ScopeWindow window;
    std::array<double, kScopeSamples> times{};     // microseconds
    std::array<double, kScopeSamples> forward{};   // volts
    std::array<double, kScopeSamples> reverse{};
    ScopeReadouts readouts;
    bool hasReadouts = false;   // a ".dat" file carries none
};

// A sweep's trace from the meter's 1,000 ADC values: sample i at
// start + i x period.
ScopeTrace ScopeSweepTrace(const std::array<float, kScopeWaveformValues>& adc, double periodUs, ScopeWindow window);

// The save format: "%.3f,%.1f,...,%.0f,%.0f" (velocity, velocity of sound,
// gain dB, gain %, S/N, forward and reverse travel us, delta ns, forward and
// reverse envelope us, window end, window start), then 500 lines
// "%.3f,%.3f" (forward, reverse volts); CR LF line ends.
QByteArray ScopeTraceText(const ScopeTrace& trace);
// Writes the save format through a temporary file renamed over `path`.
// False with `error` set: "Unable to open file for writing: <path>" when the
// file cannot be created, else what went wrong.
bool WriteScopeTrace(const QString& path, const ScopeTrace& trace, QString* error);

// The two formats from bytes; nullopt with `reason` set when they do not hold
// one. `dat`: 1,000 lines of one number (ADC units), samples 0.1 us apart
// over 0-50 us. Otherwise the save format: the twelve header fields, then 500
// lines of two numbers, sample i at start + i x (end - start) / 500.
std::optional<ScopeTrace> ParseScopeTrace(const QByteArray& bytes, bool dat, QString* reason);
// A file whose extension is "dat" in any case is the single-column format.
bool IsScopeDatFile(const QString& path);
// Reads a trace file into `trace` (untouched on failure). Errors:
// "Unable tp open file for reading: <path>", or the path and the reason.
bool ReadScopeTraceFile(const QString& path, ScopeTrace& trace, QString* error);
