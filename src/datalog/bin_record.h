#pragma once
// The 2930 binary log (.bin): 652-byte records without a header, all words
// little-endian. Bytes 0-3 the date word (bits 0-15 year after 2000, 16-23
// month, 24-31 day), 4-7 the time word (bits 8-15 hour, 16-23 minute, 24-31
// second), then the 644-byte 2930 LiveData. The file length divided by 652
// is the record count; a remainder is ignored.
#include "params/live_data.h"

#include <QString>
#include <cstdint>

inline constexpr int BinRecordBytes = 652;
inline constexpr int BinSeriesCount = 74;

struct BinRecord {
    uint32_t dateWord = 0;
    uint32_t timeWord = 0;
    LiveData live{};   // only the first 644 bytes come from the file
};

// The record of 652 file bytes.
BinRecord DecodeBinRecord(const uint8_t* bytes);

// "MM/DD/YYYY HH:MM:SS" of the date and time words; a year below 2000 is shown + 2000.
QString BinTimeStamp(uint32_t dateWord, uint32_t timeWord);
// Data-set prefix of a translation starting with this record: "%.2d%.2d%.4d"
// (month, day, the year field as stored: year 24 gives "0024").
QString BinDataSetPrefix(uint32_t dateWord);

// Value of series index i (taken modulo 74): 0 total flow, 1-5 section flow,
// 6-10 section temperature, 11-15 section level, 16-23 level value, 24-33
// path velocity, 34-43 gain dB, 44-53 gain %, 54-63 SNR, 64-73 sound velocity.
float BinSeriesValue(const LiveData& live, int series);

// Reads `count` bytes at `offset` of a file. A file that cannot be opened
// shows "Error code %d encountered opening file\n%s", a read error "Error code
// %d encountered reading file\n%s". False also for a short read (no message)
// and for a negative count or offset. Only a regular file is read, with
// `insideFolder` given only one inside that folder.
bool ReadFileBytes(const QString& path, void* buffer, int count, int64_t offset, const QString& insideFolder = {});
