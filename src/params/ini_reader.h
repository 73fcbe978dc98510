#pragma once
// Reads INI-style text the way the text parameter file is looked up:
// group and key names compare without regard to case, blanks around keys and
// values are ignored, the first group of a name is the one searched and the
// first line of a key within it wins. Lines without "=" and lines starting
// with ";" or "#" are ignored. Readers accept LF and CR LF.
//
//   IniReader ini;  ini.loadFile(path) / ini.loadText(bytes)
//   ini.readFloat(group, key, "1")   at most 19 characters, leading numeric
//                                    part, 0 when there is none; a missing
//                                    key converts the default text instead
//   ini.readInt(group, key, 4)       decimal, missing key -> default
//   ini.readText(group, key, "", 12) at most 12 characters
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

class IniReader {
public:
    // False when the file cannot be opened or read, is not a regular file or
    // is beyond 16 MiB.
    bool loadFile(const QString& path);
    void loadText(const QByteArray& text);

    bool hasGroup(const QByteArray& group) const { return m_groups.contains(group.trimmed().toLower()); }
    // The trimmed value, or nothing when the group or key is missing.
    std::optional<QByteArray> value(const QByteArray& group, const QByteArray& key) const;

    float readFloat(const QByteArray& group, const QByteArray& key, const char* defaultText) const;
    int32_t readInt(const QByteArray& group, const QByteArray& key, int32_t defaultValue) const;
    QByteArray readText(const QByteArray& group, const QByteArray& key,
                        const QByteArray& defaultText, int maxChars) const;

    // A float value is read as at most this many characters.
    static constexpr int kFloatChars = 19;
    // A float value's text as readFloat converts it.
    static float floatOf(const QByteArray& value);
    // Conversions of the leading numeric part of a text.
    static double leadingDouble(const QByteArray& text);
    static int32_t leadingInt(const QByteArray& text);

private:
    QHash<QByteArray, QHash<QByteArray, QByteArray>> m_groups;   // lower-cased names
};
