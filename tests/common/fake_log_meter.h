/*
 * Serves a meter's log from two word vectors, one per log file. configure() stores the record
 * layout in params, fill() reads it back to build the words, and the block reads copy them out as
 * little-endian bytes. Call configure() before fill(), because the layout in params also decides
 * how the words divide into blocks. Both block reads go through copyBlock(), which notes the block
 * and applies failBlockRead.
 */
#pragma once
// A meter's data logger in the test process, behind the LogMeter interface:
// logger settings, a directory and log memory of records with real
// LogTimeWords, and hooks to fail, cancel or watch a block read.
//
//   FakeLogMeter m;
//   m.configure(LogFile::Main, false, variables, channels, 15 * 60);
//   m.fill(LogFile::Main, 7000, start);          // records every interval from `start`
//   CLogRetrieval r(m);
//
// Value k of global record g is g + k / 100 (status words g, g + 1, g + 2),
// so a test can tell every value it reads back.
#include "datalog/log_meter.h"
#include "datalog/logger_settings.h"
#include "platform/host.h"

#include <QDateTime>
#include <QtEndian>
#include <bit>
#include <cstring>
#include <functional>
#include <vector>

class FakeLogMeter : public LogMeter {
public:
    int model = 1;
    bool connected = true;
    DatalogParams params{};
    QString firmwareText = QStringLiteral("72712000");   // not "8...": blocks come in sub-blocks
    bool twelveHourClock = false;
    int64_t now = -1;                 // meterTime()
    int directoryCode = 1;            // what readLogDirectory answers
    bool failGetParams = false;
    bool failSetParams = false;
    int failBlockRead = -1;           // block index whose read fails
    // Called before each sub-block (block, sub-block index) of readLogBlocks.
    std::function<void(int, int)> onSubBlock;
    std::vector<uint32_t> mainLog, tempLog;
    int directoryReads = 0, paramGets = 0, paramSets = 0, resumes = 0, cancels = 0;
    std::vector<int> blocksRead;      // block indexes read, in order
    bool cancelFlag = false;

    // The interval is split into clock parts: 5430 seconds become 1 hour, 30 minutes and 30
    // seconds. TempMain is overwritten on every call, so after configuring both files it names the
    // last one.
    void configure(LogFile file, bool status, int32_t variables, int32_t channels, int intervalSeconds)
    {
        params.TempMain = file == LogFile::Main ? 1 : 0;
        LogFileSettings s;
        s.logStatus = status;
        s.hours = intervalSeconds / 3600;
        s.minutes = intervalSeconds / 60 % 60;
        s.seconds = intervalSeconds % 60;
        s.variables = variables;
        s.channels = channels;
        StoreFileSettings(params, file, s);
    }

    static uint32_t timeWord(int64_t t, bool twelveHour)
    {
        const QDateTime dt = QDateTime::fromSecsSinceEpoch(t);
        int hour = dt.time().hour();
        uint32_t pm = 0;
        if (twelveHour) {
            pm = hour >= 12 ? 1u : 0u;
            // Hours 0 and 12 both become 12 and differ by the pm bit; 13 becomes 1 with pm set.
            hour = hour % 12 == 0 ? 12 : hour % 12;
        }
        // Bit 0 is pm, then tens of seconds from bit 1, minute from 5, hour from 11, day from 16,
        // month from 21 and two-digit year from 25. Local time 13:45:30 on a twelve-hour clock
        // gives 1 + 6 + 1440 + 2048 = 3495 in the low 16 bits. Single seconds are lost: 37 is
        // stored as 3.
        return pm | uint32_t(dt.time().second() / 10) << 1 | uint32_t(dt.time().minute()) << 5 | uint32_t(hour) << 11 |
               uint32_t(dt.date().day()) << 16 | uint32_t(dt.date().month()) << 21 |
               uint32_t(dt.date().year() % 100) << 25;
    }
    // Record 7, value 3 gives 7.03. Neighbouring values stay distinct while g is below 131072,
    // where floats still lie less than 0.01 apart.
    static float value(int64_t g, int k) { return float(double(g) + k / 100.0); }

    // `records` records of the file's settings, one interval apart from `start`.
    void fill(LogFile file, int64_t records, int64_t start, int64_t firstIndex = 0)
    {
        const LogFileSettings s = FileSettings(params, file);
        const int n = ValuesPerRecord(s);
        // A zero interval still moves one second per record.
        const int64_t step = std::max<int64_t>(s.intervalSeconds(), 1);
        auto& log = file == LogFile::Main ? mainLog : tempLog;
        log.clear();
        for (int64_t j = 0; j < records; ++j) {
            const int64_t g = firstIndex + j;
            log.push_back(timeWord(start + j * step, twelveHourClock));
            // Slot 0 is the time word. With status on, slots 1 to 3 hold the status words and
            // readings start at k = 4, so a record of 6 values ends in g + 0.04 and g + 0.05.
            int k = 1;
            if (s.logStatus)
                for (int i = 0; i < 3; ++i, ++k)
                    log.push_back(uint32_t(g + i));
            for (; k < n; ++k)
                log.push_back(std::bit_cast<uint32_t>(value(g, k)));
        }
    }

    int modelCode() override { return model; }
    bool isConnected() override { return connected; }
    bool getDatalogParams(DatalogParams& out) override
    {
        ++paramGets;
        if (failGetParams)
            return false;
        out = params;
        return true;
    }
    SetResult setDatalogParams(const DatalogParams& in) override
    {
        // Counted before the question, so declined and failed attempts are included. A
        // disconnected meter takes the settings without asking.
        ++paramSets;
        if (connected && !host().askYesNo(QStringLiteral("Do you really want to send these changes to the meter")))
            return SetResult::Declined;
        if (failSetParams)
            return SetResult::Failed;
        params = in;
        return SetResult::Done;
    }
    int readLogDirectory(std::span<uint8_t> out) override
    {
        ++directoryReads;
        // A code of 0 or less goes back with the buffer untouched.
        if (directoryCode <= 0 || out.size() < 8)
            return directoryCode;
        std::memset(out.data(), 0, out.size());
        // The directory gives sizes in words, not records or bytes: main log first, temporary log
        // at byte 4.
        qToLittleEndian(uint32_t(mainLog.size()), out.data());
        qToLittleEndian(uint32_t(tempLog.size()), out.data() + 4);
        return directoryCode;
    }
    bool getFirmwareText(QString& text) override
    {
        text = firmwareText;
        return !text.isEmpty();
    }
    bool getClock(ClockRecord& clock) override
    {
        clock = ClockRecord{};
        clock.twelveHour = twelveHourClock ? 1 : 0;
        return true;
    }
    bool readLogBlock(int log, int block, int words, std::span<uint8_t> out) override
    {
        return copyBlock(log, block, 0, words, out);
    }
    bool readLogBlocks(int log, int block, int words, std::span<uint8_t> out) override
    {
        // Cleared on entry, so only a cancel made during this call, for example from onSubBlock,
        // stops it.
        cancelFlag = false;
        for (int k = 0, done = 0; done < words; ++k) {
            if (onSubBlock)
                onSubBlock(block, k);
            // 600 words are read as 256, 256 and 88, at word offsets 0, 256 and 512.
            const int chunk = std::min(256, words - done);
            if (!copyBlock(log, block, done, chunk, out.subspan(size_t(done) * 4)))
                return false;
            done += chunk;
            // Tested after the copy: the sub-block during which the cancel came is still
            // delivered, the rest of the buffer stays as it was, and the result is still true.
            if (cancelFlag)
                break;
        }
        return true;
    }
    void cancelTransfer() override
    {
        ++cancels;
        cancelFlag = true;
    }
    int64_t meterTime() override { return now; }
    void resumeMeter() override { ++resumes; }

    int blockLength(int log) const
    {
        const LogFile f = log == 1 ? LogFile::Main : LogFile::Temporary;
        const int n = FileSettings(params, f).valuesPerRecord;
        const int size = BlockSizeWords(f);
        // A block holds whole records only. If the block size were 1024 words and a record 7, it
        // would be 146 records, or 1022 words. The test on n avoids a division by zero.
        return n > 0 ? size / n * n : size;
    }

private:
    bool copyBlock(int log, int block, int offset, int words, std::span<uint8_t> out)
    {
        // Only the first sub-block is noted, so a block read in pieces appears once; it is noted
        // before the failure test, so a failed read appears too.
        if (offset == 0)
            blocksRead.push_back(block);
        if (block == failBlockRead || out.size() < size_t(words) * 4)
            return false;
        const auto& mem = log == 1 ? mainLog : tempLog;
        const int64_t start = int64_t(block) * blockLength(log) + offset;
        for (int i = 0; i < words; ++i) {
            const int64_t at = start + i;
            // Words past the end of the log read as 0, so a last, partly filled block can be read
            // at full length.
            qToLittleEndian(at < int64_t(mem.size()) ? mem[size_t(at)] : 0u, out.data() + 4 * size_t(i));
        }
        return true;
    }
};
