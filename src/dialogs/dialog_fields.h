#pragma once
// What the parameter dialogs show in their fields and how they read them back,
// shared by the dialogs and by `pelion edit`:
//
//   FieldText(value, "%.3f")     the edit's text: formatted, trimmed when it
//                                ends in a digit or "."; nullopt for NoValue
//                                (the edit keeps the text it had)
//   ReadFieldFloat / Int / Unsigned    what an edit's text stores: the leading
//                                decimal number, 0 when there is none
//   ParseNumber / ParseInteger   the strict forms for the command line
//   Choice lists and spin ranges of the dialogs' controls
//   Messages that several dialogs show
#include "params/records.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace dlg {

inline const QString kNoMeterType = QStringLiteral("A flowmeter type must be chosen first");
inline const QString kReady = QStringLiteral("Ready...");

// The edit's text for a value shown with a printf format of one double.
std::optional<QString> FieldText(float value, const char* format);
// "%d" for integer edits.
QString IntegerText(int32_t value);

// An edit's text as the dialogs store it: the leading decimal number
// ([+-]digits[.digits][e[+-]digits]); 0 when the text holds none or the
// number does not fit a single-precision float. No "nan", "inf" or hex.
float ReadFieldFloat(const QString& text);
// The leading decimal integer, saturated to the 32-bit range; 0 without one.
int32_t ReadFieldInt(const QString& text);
// The leading digits (no sign), saturated to the largest positive int.
int32_t ReadFieldUnsigned(const QString& text);

// The whole text (blanks around it allowed) as a finite float; nullopt
// otherwise. For the command line, which refuses what an edit would take as 0.
std::optional<float> ParseNumber(const QString& text);
std::optional<int32_t> ParseInteger(const QString& text);

// An inclusive range of a spin control.
struct SpinRange {
    int low;
    int high;
    bool contains(int v) const { return v >= low && v <= high; }
    int clamp(int v) const { return v < low ? low : v > high ? high : v; }
};

// The dialogs' list entries, in entry order.
struct Choices {
    static const QStringList& dataLogEn();      // "RS-232 Output" (3640)
    static const QStringList& analogOut();      // "Analog Output Scaling"
    static const QStringList& sysClock();       // "System Clock (MHz)"
    static const QStringList& avgPeriod();      // "Flow Averaging Period"
    static const QStringList& detection();      // "Detection Method"
    static const QStringList& displayUnits();   // "Display Units for 2 line display"
    static const QStringList& isMode();         // "Intrinsically Safe/Pulse-Burst"
    static const QStringList& outputSource();   // "Output Source"
    static const QStringList& outputVariable(); // "Variable"
    static const QStringList& onError();        // " On Error "
    static const QStringList& relayFunction();  // "Relay Function"
    static const QStringList& relayAssign();    // "Assign Relay To"
    static const QStringList& relayPolarity();  // "Contacts should" ... "when Energized"
    static const QStringList& weekdays();
    static const QStringList& months();
};

// The entry a stored value selects: the value itself when it names an entry,
// else nullopt (the list shows no selection).
std::optional<int> EntryOf(int32_t value, const QStringList& entries);
// What a list stores: the chosen entry, or the value it was filled from when
// nothing is chosen (a value outside the list is kept, never -1).
int32_t StoredEntry(int currentIndex, int entryCount, int32_t filledValue);

// "One" .. "Ten" for titles such as "Flowmeter Path One".
QString NumberWord(int n);

}  // namespace dlg
