#pragma once
// The translation of a 2930 binary log (.bin) into a CSV data set, for the
// "Binary to CSV Translation" dialog and the command line:
//
//   CBinTranslation t;
//   t.chooseInput(path);                       // counts, proposes Data/Data-<n>
//   t.changeDestination(folder, answer);       // append to / overwrite an existing one
//   t.translate(choice, progress);             // chunks of 1,000 records
//
// Each output file keeps a next-write time: with an interval I the first
// record is written, then the first record at or after each step of I from
// it; a translation appended to a data set leaves out the records not after
// its last line. Choosing a new input starts afresh; translating the same
// input again keeps the next-write times.
#include "datalog/series_output.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class CBinTranslation {
public:
    static constexpr int kChunkRecords = 1000;

    // Output files, in the order of their next-write times: ES, EP, EL,
    // Q1-Q5, T1-T5, V, P1-P10, S, L.
    enum Slot : int { SlotES = 0, SlotEP, SlotEL, SlotQ1, SlotT1 = SlotQ1 + 5, SlotV = SlotT1 + 5, SlotP1,
                      SlotS = SlotP1 + 10, SlotL, SlotCount };

    // What the extraction dialog hands over.
    struct Choice {
        bool logStatus = false;
        int32_t channels = 0;    // bits 0-4 sections 1-5, bits 5-14 paths 1-10
        int32_t variables = 0;   // LoggedVariables
        int hours = 0, minutes = 0, seconds = 1;
        // hours x 3600 + minutes x 60 + seconds, a seconds setting of exactly 1 counting as 0.
        int64_t intervalSeconds() const;
    };
    enum class Existing { Append, Overwrite, Cancel };

    // A new input: counts its records, shows nothing itself. False when the
    // file cannot be opened or read (after the messages); the count is then 0.
    bool chooseInput(const QString& path);
    const QString& input() const { return m_input; }
    int64_t recordCount() const { return m_records; }
    // The first and last record's time stamps (empty without records).
    const QString& firstStamp() const { return m_firstStamp; }
    const QString& lastStamp() const { return m_lastStamp; }

    void setDestination(const QString& folder) { m_destination = folder; }
    const QString& destination() const { return m_destination; }
    // The folder exists and holds a "*.csv" file.
    static bool holdsDataSet(const QString& folder);
    // "The folder %s already exists\nDo you wish to append ...".
    static QString existingQuestion(const QString& folder);
    // The operator's answer for an existing data set at `folder`: Append
    // prepares appending, Overwrite removes its series files (only inside
    // the data root). The destination becomes `folder` unless refused or
    // cancelled. False for Cancel and a refused overwrite.
    bool changeDestination(const QString& folder, Existing answer);
    // Takes the choices and the start time from the destination's CSV files.
    void prepareAppend();

    bool appending() const { return m_append; }
    int64_t startTime() const { return m_startTime; }
    bool logStatus() const { return m_logStatus; }
    int32_t channels() const { return m_channels; }
    int32_t variables() const { return m_variables; }
    const QString& prefix() const { return m_prefix; }
    const std::array<int64_t, SlotCount>& nextWriteTimes() const { return m_nextWrite; }

    // Called before each chunk is written with the indexes of its first and last record.
    using Progress = std::function<void(int64_t first, int64_t last)>;
    // "No variables chosen!!!" and false when the choice keeps nothing.
    static bool checkChoice(const Choice& choice);
    // checkChoice first; false also when the input cannot be read or the
    // destination not made.
    bool translate(const Choice& choice, const Progress& progress = {});
    int64_t linesWritten() const { return m_lines; }
    // The last translate() stopped at the operator's cancel (between chunks).
    bool cancelled() const { return m_cancelled; }
    const CSeriesFailures& failures() const { return m_failures; }

    // The dialog's text lines.
    QString inputLine() const;         // "Input File: %s"
    QString destinationLine() const;   // "Destination Folder: %s"
    QString recordsLine() const;       // "Records to be Translated: %d from %s to %s"
    static QString progressLine(int64_t first, int64_t last);   // "Converting records %d to %d"
    QString resultLine() const;        // "Records Translated: %d"

private:
    bool m_cancelled = false;
    struct Chunk;
    void writeFile(int slot, const QString& path, const Chunk& chunk, const LineCell* cells, int cellCount,
                   bool& ok);
    void writeChunk(const Chunk& chunk);

    QString m_input;
    QString m_destination;
    QString m_prefix;
    QString m_firstStamp, m_lastStamp;
    int64_t m_records = 0;
    bool m_firstRecord = true;
    bool m_logStatus = false;
    bool m_append = false;
    int64_t m_startTime = 0;
    int32_t m_channels = 0;
    int32_t m_variables = 0;
    int64_t m_interval = 0;
    std::array<int64_t, SlotCount> m_nextWrite{};
    int64_t m_lines = 0;
    CSeriesFailures m_failures;
    LineBuffer m_text;
};
