#pragma once
// Whole series read once, front to back, for graphs of a data set:
//
//   CTextSeriesStream   the lines of a CSV or legacy series file, with the
//                       time stamp (field 0) as an OLE date and chosen value
//                       fields, as LineFields and OleDateOfTimeStamp read them
//   CBinSeriesStream    the records of a 2930 binary log, with their time and
//                       chosen series values, as ReadNextBinPoint gives them
//
// Both read large blocks and hand them over row by row; a caller reads block
// after block (readBlock) and may do other work in between. Time stamps are
// turned into dates by arithmetic; only days with a change of the local UTC
// offset go through the date-time classes, so every date is the one the
// line-by-line readers give.
#include <QFile>
#include <QString>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// The rows one block gave: row r has timeValid[r], time[r] and the values
// values[r * fields .. r * fields + fields - 1].
struct SeriesBlock {
    int fields = 0;
    std::vector<uint8_t> timeValid;
    std::vector<double> time;
    std::vector<float> values;
    int rows() const { return int(time.size()); }
    void clear()
    {
        timeValid.clear();
        time.clear();
        values.clear();
    }
};

// float(double(digits) / 10^fraction) for digits below 10^15 and fraction
// 0..15: the value a plain decimal of the series files reads as, most often
// without the division.
float FloatOfDecimal(uint64_t digits, int fraction);

// One line or record.
struct SeriesRow {
    // Field 0 reads as a time stamp of a valid local time.
    bool timeValid = false;
    // Its OLE date (days since 1899-12-30, local), 0 when not valid.
    double time = 0.0;
    // One value per requested field or series, NoValue where there is none.
    const float* values = nullptr;
};

// Local dates of time stamps, cached per day; the zone's transitions are
// looked up once per day met.
class COleDayCache {
public:
    // The date of the day last asked for, and whether it is an ordinary one.
    bool sameDay(int year, int month, int day) const { return year == m_year && month == m_month && day == m_day; }
    // The OLE date of a local time, as oleDateFromDateTime(QDateTime(date,
    // time)) gives it; nullopt when the fields make no valid date and time
    // (or fall into a gap of the local clock).
    std::optional<double> oleDate(int year, int month, int day, int hour, int minute, int second)
    {
        double out;
        if (toOle(year, month, day, hour, minute, second, out))
            return out;
        return std::nullopt;
    }
    // The same without the optional, for the readers' inner loops.
    bool toOle(int year, int month, int day, int hour, int minute, int second, double& out)
    {
        // Most lines fall on the day before them: the date is the day's plus a table's part of it.
        if (sameDay(year, month, day) && !m_irregular && unsigned(hour) < 24 && unsigned(minute) < 60 &&
            unsigned(second) < 60) {
            const double fraction = m_fractions[hour * 3600 + minute * 60 + second];
            out = m_days >= 0 ? double(m_days) + fraction : double(m_days) - fraction;
            return true;
        }
        return toOleOnNewDay(year, month, day, hour, minute, second, out);
    }

private:
    bool toOleOnNewDay(int year, int month, int day, int hour, int minute, int second, double& out);
    // Of every second of a day, the part of the day it is (86,400 values, shared).
    static const double* dayFractions();
    const double* m_fractions = dayFractions();

    // The UTC offset at noon of a day (days since 1970); the last few are
    // kept, so a file read day after day asks the zone once a day.
    int noonOffset(int64_t days);

    int m_year = -1, m_month = -1, m_day = -1;  // no day yet
    int64_t m_days = 0;
    bool m_irregular = false;  // the UTC offset changes near this day
    struct NoonOffset {
        int64_t days = INT64_MIN;
        int offset = 0;
    };
    NoonOffset m_offsets[4];
    int m_nextOffset = 0;
};

// The OLE date of a time stamp in any form ParseTimeStamp reads; nullopt as
// there. `text` is field 0 of a line as its bytes.
std::optional<double> OleDateOfStampBytes(std::string_view text, COleDayCache& days);
// The same without the optional: false where that gives nullopt.
bool OleDateOfStampBytes(std::string_view text, COleDayCache& days, double& out);

class CTextSeriesStream {
public:
    // Longest line kept; the rest of a longer line is passed over.
    static constexpr int64_t kMaxLine = int64_t(1) << 20;
    static constexpr int64_t kBlock = int64_t(1) << 20;

    // `fields`: field numbers from 1. With `folder` given only a regular file
    // that lies inside it is read (see base/regular_file.h).
    CTextSeriesStream(const QString& path, std::vector<int> fields, const QString& folder = {});
    ~CTextSeriesStream();

    // False when the file cannot be opened.
    bool open();
    // Reads one block and gives the lines completed by it (the last line
    // at the end of the file). False once the file is done, or when
    // reading failed (failed()).
    bool readBlock(SeriesBlock& block);
    // The same, row by row.
    template <class F>
    bool readBlock(F&& row)
    {
        const bool more = readBlock(m_rows);
        forEachRow(m_rows, row);
        return more;
    }
    bool failed() const { return m_failed; }
    int64_t position() const { return m_position; }
    int64_t size() const { return m_size; }

    template <class F>
    static void forEachRow(const SeriesBlock& b, F& row)
    {
        for (int r = 0; r < b.rows(); ++r) {
            SeriesRow out;
            out.timeValid = b.timeValid[size_t(r)] != 0;
            out.time = b.time[size_t(r)];
            out.values = b.values.data() + size_t(r) * size_t(b.fields);
            row(out);
        }
    }

private:
    void takeLine(std::string_view line, SeriesBlock& block);
    // The same with the line's first commas found already.
    void takeLine(std::string_view line, SeriesBlock& block, const std::size_t* commas, int found);
    SeriesBlock m_rows;

    QString m_path, m_folder;
    QFile m_file;
    std::vector<int> m_fields;
    int m_lastField = 0;
    std::vector<char> m_buffer;
    std::size_t m_carry = 0;       // bytes of an unfinished line at the buffer's start
    bool m_skipping = false;       // inside the part of a long line that is passed over
    bool m_done = false;
    bool m_failed = false;
    int64_t m_position = 0;
    int64_t m_size = 0;
    COleDayCache m_days;
};

class CBinSeriesStream {
public:
    static constexpr int kRecordsPerBlock = 2048;

    // `series`: series indices as BinSeriesValue takes them; `folder` as above.
    CBinSeriesStream(const QString& path, std::vector<int> series, const QString& folder = {});
    ~CBinSeriesStream();

    bool open();
    // One block of whole records; a part record at the end is ignored.
    bool readBlock(SeriesBlock& block);
    template <class F>
    bool readBlock(F&& row)
    {
        const bool more = readBlock(m_rows);
        CTextSeriesStream::forEachRow(m_rows, row);
        return more;
    }
    bool failed() const { return m_failed; }
    int64_t position() const { return m_position; }
    int64_t size() const { return m_size; }
    // Error text of a failed open or read, as the file classes give it.
    QString errorString() const { return m_file.errorString(); }
    int errorCode() const { return int(m_file.error()); }

private:
    SeriesBlock m_rows;
    QString m_path, m_folder;
    QFile m_file;
    std::vector<int> m_series;
    std::vector<char> m_buffer;
    bool m_done = false;
    bool m_failed = false;
    int64_t m_position = 0;
    int64_t m_size = 0;
    COleDayCache m_days;
};
