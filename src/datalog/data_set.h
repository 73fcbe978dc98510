#pragma once
// Data sets on the PC: one folder per data set, one text file per series
// family, one line per instant; record n is line n (from 1) of every file.
//
//   DataSetKind, DetectDataSetKind()   legacy (no extensions), CSV, 2930 binary log
//   DataRoot()                         <start folder>/Data
//   SeriesCode, SeriesFileName()       "<folder>/<prefix> Q1.csv" and friends
//   LegacyFileName()                   "<folder>/sect1/<prefix>Q1", "<folder>/<prefix>P0", ...
//   LeadingDigits()                    the data-set prefix of a series file name
//   LiveDataSetPrefix()                "%m%d%Y" of a live run's first day
//   FirstAndLastTimeStamp()            the time span of one series file
//
// File names keep their spaces and case; a prefix is the date on which the
// data begin (eight digits, month first).
#include "params/records.h"

#include <QDate>
#include <QString>

enum class DataSetKind : int32_t { Legacy = 0, Csv = 1, Binary = 2 };

// The kind a folder holds: Binary when it has a "*.bin" entry, else Csv with
// a "*.csv" entry, else Legacy. Nothing records the kind; it is always taken
// from what the folder holds.
DataSetKind DetectDataSetKind(const QString& folder);
// Name as the "info" output shows it: "legacy", "csv", "binary".
QString DataSetKindName(DataSetKind kind);

// The data root below the start folder.
QString DataRoot();

// The series files of the CSV layout. Q, T take a section number (1..5),
// P a path number (1..10); the others take none.
enum class SeriesCode {
    Q,    // section flow, section level
    T,    // section volume, section temperature
    V,    // velocity of paths 1..10
    P,    // the nine path variables of one path
    S,    // total flow, total volume
    L,    // level values, then level bits
    E,    // 3640 status words (three); 2930: 23 combined words, also accepted
    ES,   // 2930 section status words 1..5
    EP,   // 2930 path status words 1..10
    EL,   // 2930 level status words 1..8
    PS,   // read-only alias of EP
    LS,   // read-only alias of EL
};

// "<folder>/<prefix> <code><number>.csv"; `number` is used by Q, T and P only.
QString SeriesFileName(const QString& folder, const QString& prefix, SeriesCode code, int number = 0);

// Legacy (read-only) layout: Q, T and V of a section live in "<folder>/sect<s>"
// as "<prefix>Q<s>", "<prefix>T<s>", "<prefix>V<s>"; "<prefix>P<p>" for paths
// counted from 0, "<prefix>E" and "<prefix>L" in the folder itself. Other
// codes give an empty text.
QString LegacyFileName(const QString& folder, const QString& prefix, SeriesCode code, int number = 0);

// The run of leading decimal digits of a file name ("03152024 Q1.csv" gives "03152024").
QString LeadingDigits(const QString& name);

// Prefix of a live run starting on `day`: "%m%d%Y", e.g. "03152024".
QString LiveDataSetPrefix(const QDate& day);

// The name is one the readers of that kind open for its own prefix: for CSV
// leading digits, a blank, a series code (Q1-Q5, T1-T5, V, P1-P10, S, L, E,
// ES, EP, EL, PS, LS) and ".csv"; for legacy E, L and P0..P9 after the digits.
bool IsSeriesFileName(const QString& name, DataSetKind kind);

// The file a data set of that kind is counted by, in listing order: the
// first "*.csv" file of the folder (CSV), its first file of any name (legacy)
// or its first "*.bin" file (binary) that is a regular file inside the
// folder and, for the text kinds, one the record reader opens for the prefix
// its name gives ("<prefix> Q1.csv", "<prefix>E", ...): a stray "notes.csv",
// "..x.csv" or a pipe does not decide how many records the data set has.
// False when there is none.
bool FirstSeriesFile(const QString& folder, DataSetKind kind, QString& path);
// The data-set prefix the counting file gives: its leading digits, or for a
// binary log its whole name.
QString DataSetPrefixOf(const QString& countingFile, DataSetKind kind);

// The time-stamp fields (text before the first comma) of the first and of the
// last line of a series file. False when the file cannot be read or its first
// line has no time stamp; `last` is empty when the last line has none.
// `readError` (when given) tells a file that failed while being read from one
// that merely holds no stamp: with `first` empty the first line failed, else
// the last one. Only a regular file is read, with `insideFolder` given only
// one that lies inside it.
bool FirstAndLastTimeStamp(const QString& path, QString& first, QString& last, bool* readError = nullptr,
                           const QString& insideFolder = {});
