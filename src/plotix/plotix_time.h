// OLE dates (days since 1899-12-30, local wall-clock time) and their texts.
#pragma once
#include <functional>
#include <string>

namespace plotix {

// strftime over the broken-down time of an OLE date. "%#" (no leading zero)
// is accepted as well. An out-of-range or non-finite date gives
// "Invalid DateTime".
std::string FormatOleDate(double oleDate, const char* pattern);

// The current local time as an OLE date, through a replaceable source.
double OleNow();
void SetOleNowSource(std::function<double()> source);  // empty: the system clock

}  // namespace plotix
