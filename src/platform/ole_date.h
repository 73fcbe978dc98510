#pragma once
// OLE Automation dates: days since 1899-12-30 00:00, local time. For dates
// before the epoch the whole part counts days back and the fraction still
// runs forward from midnight (-1.25 is 1899-12-29 06:00).
#include <QDateTime>

double oleDateFromDateTime(const QDateTime& dateTime);
// Millisecond precision. Not finite or beyond years 100..9999: invalid.
QDateTime dateTimeFromOleDate(double oleDate);
