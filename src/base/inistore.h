#pragma once
// Inistore: named settings in plain INI text files (".set"), one file per
// path, read afresh on every call; nothing is kept open between calls.
//
// Calls take the group first and the file's full path last. A group name may
// contain a backslash ("Application\Frame"); it is part of the name.
//
// Round trip: whatever a Set stores, the matching Get gives back unchanged,
// floats bit for bit (NaN comes back as a NaN).
//
// File layout and reading rules:
//  - "[Group]" lines open a group; "key=value" lines belong to the group above.
//    Group and key names match without regard to case; surrounding blanks of
//    names are ignored.
//  - The first "=" of a line splits key from value, so a value may hold "=".
//  - A value is taken with its surrounding blanks removed. A value written as
//    "..." (quote first and last) is quoted: \\ \" \n \r \t inside it stand for
//    backslash, quote, line feed, carriage return and tab; any other backslash
//    stays as it is. Set writes the quoted form only for values that need it
//    (surrounding blanks, line breaks, a leading quote), so paths stay as typed.
//  - When a group or key appears twice, the first one counts, for reading and
//    for writing. Lines before the first group, lines without "=" and lines
//    starting with ";" are ignored and kept.
//  - LF and CR LF line ends are read; a UTF-8 byte order mark is skipped.
//    Text is UTF-8. Set writes CR LF and keeps every other line as it was.
//  - Integers: the leading decimal part of the value ("12 mm" reads 12); no
//    digits, or a value outside the 32-bit range, reads as the default.
//  - Floats: the leading numeric part of the value (also "nan", "inf"); none,
//    or outside the float range, reads as the default.
//
// Writing: a Set reads the file, changes one line (or adds the key at the end
// of its group, or the group at the end of the file), writes the whole text to
// a temporary file in the same folder and renames it over the old one, so the
// file is never left half-written. A Set fails (false, file untouched) when
// the existing file cannot be read, the folder cannot be written, or a name
// cannot be stored (empty key; "=", "[" or ";" leading a key; "]" in a group;
// line breaks in either). A file that could not be written is named to the
// operator ("Error code <errno> writing file\n<path>"). Only regular files
// are read: a pipe or device of that name reads as unreadable.
#include <QString>

// Copies the value (or the default) into `buffer`, cut as a zero-terminated
// buffer of `bufferSize` bytes would cut it: at most bufferSize - 1 bytes of
// UTF-8, never splitting a character. Gives the length in bytes of what was copied.
int GetString(const QString& group, const QString& key, const QString& defaultText, QString& buffer,
              int bufferSize, const QString& file);
// The whole value, uncut.
QString GetString(const QString& group, const QString& key, const QString& defaultText, const QString& file);
bool SetString(const QString& group, const QString& key, const QString& value, const QString& file);

int GetInteger(const QString& group, const QString& key, int defaultValue, const QString& file);
bool SetInteger(const QString& group, const QString& key, int value, const QString& file);

float GetFloat(const QString& group, const QString& key, float defaultValue, const QString& file);
bool SetFloat(const QString& group, const QString& key, float value, const QString& file);
