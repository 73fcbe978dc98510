#pragma once
// The three time-stamp forms of the series files, and the wall clock that the
// live logger reads (replaceable, so tests can run past midnight).
//
//   live logging     "MM/DD/YY HH:MM:SS" (24-hour, whatever the locale)
//   retrieved log    "MM/DD/YYYY HH:MM:SS", or with " AM" / " PM"
//   binary record    "MM/DD/YYYY HH:MM:SS" from its date and time words
//
// ParseTimeStamp reads all of them.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// Local time now, from the installed source (the system clock by default).
QDateTime LocalNow();
// Installs a source; an empty function restores the system clock.
void setLocalNowSource(std::function<QDateTime()> source);

// "MM/DD/YY HH:MM:SS" of a local time.
QString LiveTimeStamp(const QDateTime& when);
// "%.2d/%.2d/%.4d %.2d:%.2d:%.2d" of the fields as given, then `suffix`
// (" AM", " PM" or nothing).
QString FieldTimeStamp(int month, int day, int year, int hour, int minute, int second, const char* suffix = "");

// Local date and time of a stamp in any of the forms above: month/day/year,
// then optionally hour:minute[:second] and an AM/PM marker. A two-digit year
// means 2000 + y below 70, else 1900 + y. nullopt when it is not a valid date.
std::optional<QDateTime> ParseTimeStamp(const QString& text);
// The stamp as an OLE date (days since 1899-12-30, local); 0 when it does not parse.
double OleDateOfTimeStamp(const QString& text);
