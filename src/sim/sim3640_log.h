#pragma once
// How pelion-sim fills the 3640's data log when told: the file the logger
// settings name, its interval and how many records it holds, and settings
// a broken meter would report (for the tests of their refusal).
//
//   --log-file main|temp   TempMain names this file
//   --log-interval S       that file's logging interval, 1 to 86,399 seconds
//   --log-records N        records in that file (at most what its memory holds)
//   --log-n N              report N values per record whatever the masks say
//   --log-count N          report N stored values in the directory
//   --twelve-hour          the clock runs in 12-hour mode
#include "params/parameter_set.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace sim3640 {

struct LogSettings {
    std::optional<int> file;              // 1 main, 0 temporary
    std::optional<int> intervalSeconds;
    std::optional<int64_t> records;
    std::optional<int32_t> reportedN;
    std::optional<uint32_t> reportedCount;
    bool twelveHour = false;
};

// Whether `name` is one of the options above, and whether it takes a value.
bool isLogOption(const QString& name);
bool logOptionTakesValue(const QString& name);
// One option with its value into `settings`; false with `error` set for a bad value.
bool setLogOption(const QString& name, const QString& value, LogSettings& settings, QString* error);
QString logOptionsUsage();

// The file and interval into the logger settings (N made to match).
void applyLogSettings(ParameterSet& params, const LogSettings& settings);

// Words of the datalog item and of the directory as a broken meter reports them.
void reportDatalogItem(uint32_t* words22, const LogSettings& settings);
void reportDirectory(uint32_t* directory, int fileInUse, const LogSettings& settings);

}
