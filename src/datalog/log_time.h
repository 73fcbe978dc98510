#pragma once
// Times of the meter's logged records and of a data set's last line.
//
// LogTimeWord (32 bits): bit 0 afternoon (12-hour clock), 1-4 seconds / 10,
// 5-10 minutes, 11-15 hours, 16-20 day, 21-24 month, 25-31 two-digit year
// (below 70: 2000 + y, else 1900 + y).
//
// Calendar times are seconds since 1970 of the fields taken as local time;
// fields that name no instant (month 13, hour 25, ...) give none.
#include <QString>
#include <cstdint>
#include <optional>

struct LogTimeFields {
    int year = 0;          // four digits
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool afternoon = false;
};
LogTimeFields DecodeLogTimeWord(uint32_t word);

// "MM/DD/YYYY HH:MM:SS", with the clock in 12-hour mode followed by " PM" or
// " AM"; the fields as stored.
QString LogTimeStampText(uint32_t word, bool twelveHour);
// The same into `out` (at least kLogStampChars bytes); the number of bytes.
inline constexpr int kLogStampChars = 32;
int FormatLogTimeStamp(uint32_t word, bool twelveHour, char* out);

// "%.2d/%.2d/%.4d %.2d:%.2d:%.2d" of the fields into `out` (at least
// kLogStampChars bytes; wider numbers take more digits, as printf does).
char* FormatFieldStamp(int month, int day, int year, int hour, int minute, int second, char* out);

// The record's calendar time. With the 12-hour clock the hour is read as
// 12-hour (12 AM is midnight, 12 PM noon); in 24-hour mode the afternoon
// flag is ignored.
std::optional<int64_t> LogRecordTime(uint32_t word, bool twelveHour);

// Seconds since 1970 of local calendar fields; none when they name no instant
// or one before 1970.
std::optional<int64_t> LocalCalendarTime(int year, int month, int day, int hour, int minute, int second);

// The start time a data-set line's time stamp gives for appending: month/day/
// year hour:minute:second, each number after its separator, an AM/PM marker
// read as 12-hour. A year of 1900 or below counts as years after 1900, so
// the two-digit years of live logging give no start time.
std::optional<int64_t> StartTimeOfStamp(const QString& stamp);

// Where appending to an existing data set starts.
struct DataSetStart {
    enum Kind { NoFile, NoStartTime, Found } kind = NoFile;
    int64_t time = 0;        // when Found
    QString firstFile;       // the file it was taken from (NoStartTime, Found)
};
// From the last line of the folder's first file. A file that cannot be read
// shows "File System Error: Unable to find last saved record time stamp" and
// gives NoStartTime; so does an ".ifv" file and a line without a stamp.
DataSetStart DataSetStartTime(const QString& folder);
// The same for one file; with `folder`, only a regular file inside it is read.
std::optional<int64_t> LastLineStartTime(const QString& file, bool* readError = nullptr, const QString& folder = {});

// Blocks to fetch to cover the time since `start`: (now - start) divided by
// (interval x records per block), plus one; at least 1. Without an interval
// or records there is no such span: all `blocks`.
int64_t AppendBlockCount(int64_t now, int64_t start, int64_t intervalSeconds, int64_t recordsPerBlock,
                         int64_t blocks);
