/*
 * Reads and changes single settings in INI text files. Each Get goes through lookup and each Set
 * through store; both load the whole file with readLines and let locate find the line, so reading
 * and writing agree on which entry counts. Text is stored through encodeValue, and values read
 * pass through decodeValue before any number is taken from them. No state is kept between calls,
 * so a Set works on the file as it stands at that moment and saves all of its lines again through
 * SaveFileContent.
 */
#include "base/inistore.h"
#include "base/regular_file.h"
#include "base/save_file.h"
#include "platform/host.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringDecoder>
#include <cerrno>
#include <charconv>
#include <optional>

namespace {

// The file's lines without their line ends; nullopt when the file exists but
// cannot be read. A missing file is empty.
std::optional<QList<QByteArray>> readLines(const QString& path)
{
    QFile file;
    // errno is read right after the failed open, because OpenRegularFile reports its cause there.
    // Only ENOENT counts as an empty file; for any other cause store must refuse instead of
    // replacing contents it never saw.
    if (!OpenRegularFile(file, path))
        return errno == ENOENT ? std::optional(QList<QByteArray>{}) : std::nullopt;
    QByteArray text = file.readAll();
    // readAll gives back what it got before an error, so a shortened text would otherwise pass for
    // the whole file and be saved as such.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty piece; dropping that piece and the
    // returns leaves "a" and "b". An empty file ends up with no lines.
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the final line end
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// QString::fromUtf8 drops a leading U+FEFF; past the file's start it is text.
QString utf8Text(const QByteArray& bytes)
{
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decode(bytes);
}

bool sameName(const QByteArray& a, const QString& b)
{
    return utf8Text(a).trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The name of a group header line, or nullopt.
std::optional<QByteArray> groupOf(const QByteArray& line)
{
    const QByteArray t = line.trimmed();
    if (t.size() >= 2 && t.startsWith('[') && t.endsWith(']'))
        return t.mid(1, t.size() - 2);
    return std::nullopt;
}

bool isComment(const QByteArray& line)
{
    return line.trimmed().startsWith(';');
}

struct Location {
    qsizetype groupLine = -1;   // header of the first matching group
    qsizetype keyLine = -1;     // first matching key inside it
    qsizetype insertAt = -1;    // after the group's last key line
};

// A single pass that stops at the header after the wanted group, so a second group of the same
// name is never looked at. insertAt moves past each key line, whichever key it holds: for "[A]",
// "x=1", "", "[B]" and a missing key in A it ends at 2, above the blank line.
Location locate(const QList<QByteArray>& lines, const QString& group, const QString& key)
{
    Location loc;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QByteArray> g = groupOf(lines[i]);
        if (g) {
            if (loc.groupLine >= 0)
                break; // the group ended
            if (sameName(*g, group)) {
                loc.groupLine = i;
                loc.insertAt = i + 1;
            }
            continue;
        }
        if (loc.groupLine < 0 || isComment(lines[i]))
            continue;
        const qsizetype eq = lines[i].indexOf('=');
        if (eq < 0)
            continue;
        loc.insertAt = i + 1;
        if (loc.keyLine < 0 && sameName(lines[i].left(eq), key))
            loc.keyLine = i;
    }
    return loc;
}

QString decodeValue(const QByteArray& raw)
{
    const QByteArray t = raw.trimmed();
    // A lone quote is one byte long and must not serve as both opening and closing quote, hence
    // the size test.
    if (t.size() < 2 || !t.startsWith('"') || !t.endsWith('"'))
        return utf8Text(t);
    QByteArray out;
    out.reserve(t.size());
    for (qsizetype i = 1; i < t.size() - 1; ++i) {
        const char c = t[i];
        // The closing quote is never taken as an escaped character, so a backslash just before it
        // stays. An unknown pair such as \q keeps its backslash, and the q follows in the next
        // round.
        if (c == '\\' && i + 1 < t.size() - 1) {
            const char n = t[i + 1];
            const char* map = nullptr;
            switch (n) {
            case '\\': map = "\\"; break;
            case '"': map = "\""; break;
            case 'n': map = "\n"; break;
            case 'r': map = "\r"; break;
            case 't': map = "\t"; break;
            default: break;
            }
            if (map) {
                out.append(map);
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return utf8Text(out);
}

bool isBlank(QChar c) { return c.isSpace(); }

// Quoting is kept to values that decodeValue would otherwise change or that would break the line.
// A value "x" that includes its quotes is stored as "\"x\"", since reading it bare would strip
// them; C:\new stays bare, and its backslash is not doubled.
QByteArray encodeValue(const QString& value)
{
    const bool needsQuotes = !value.isEmpty()
        && (isBlank(value.front()) || isBlank(value.back()) || value.front() == QLatin1Char('"')
            || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')));
    const QByteArray utf8 = value.toUtf8();
    if (!needsQuotes)
        return utf8;
    QByteArray out("\"");
    for (const char c : utf8) {
        switch (c) {
        case '\\': out.append("\\\\"); break;
        case '"': out.append("\\\""); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default: out.append(c);
        }
    }
    out.append('"');
    return out;
}

bool validGroup(const QString& group)
{
    return !group.contains(QLatin1Char(']')) && !group.contains(QLatin1Char('\n')) && !group.contains(QLatin1Char('\r'));
}

// Refuses keys that would be read back as something else: an "=" would move the split, a leading
// "[" could turn the line into a header and a leading ";" into a comment.
bool validKey(const QString& key)
{
    const QString t = key.trimmed();
    return !t.isEmpty() && !key.contains(QLatin1Char('=')) && !key.contains(QLatin1Char('\n'))
        && !key.contains(QLatin1Char('\r')) && !t.startsWith(QLatin1Char('[')) && !t.startsWith(QLatin1Char(';'));
}

// An unreadable file, a missing group and a missing key all come back as nullopt, so callers fall
// back to the default in each case.
std::optional<QString> lookup(const QString& group, const QString& key, const QString& file)
{
    const std::optional<QList<QByteArray>> lines = readLines(file);
    if (!lines)
        return std::nullopt;
    const Location loc = locate(*lines, group, key);
    if (loc.keyLine < 0)
        return std::nullopt;
    const QByteArray& line = (*lines)[loc.keyLine];
    return decodeValue(line.mid(line.indexOf('=') + 1));
}

bool store(const QString& group, const QString& key, const QByteArray& value, const QString& file)
{
    if (!validGroup(group) || !validKey(key))
        return false;
    std::optional<QList<QByteArray>> read = readLines(file);
    if (!read)
        return false; // never replace a file we could not read
    QList<QByteArray>& lines = *read;
    const Location loc = locate(lines, group, key);
    const QByteArray entry = key.trimmed().toUtf8() + '=' + value;
    if (loc.keyLine >= 0) {
        lines[loc.keyLine] = entry;
    } else if (loc.groupLine >= 0) {
        lines.insert(loc.insertAt, entry);
    } else {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QByteArray());
        lines.append('[' + group.trimmed().toUtf8() + ']');
        lines.append(entry);
    }

    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + "\r\n";

    int error = 0;
    if (!SaveFileContent(file, text, &error)) {
        host().message(QStringLiteral("Error code %1 writing file\n%2").arg(error).arg(file));
        return false;
    }
    return true;
}

template <typename T>
std::optional<T> leadingNumber(const QString& text)
{
    // from_chars takes neither leading blanks nor a plus sign, so both are removed first. It stops
    // at the first character that does not fit: "12.7" gives 12 as an int.
    QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    T value{};
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    const std::from_chars_result r = std::from_chars(first, last, value);
    if (r.ec != std::errc() || r.ptr == first)
        return std::nullopt;
    return value;
}
}

int GetString(const QString& group, const QString& key, const QString& defaultText, QString& buffer,
              int bufferSize, const QString& file)
{
    if (bufferSize <= 0) {
        buffer.clear();
        return 0;
    }
    const QString value = GetString(group, key, defaultText, file);
    QByteArray utf8 = value.toUtf8();
    // With a bufferSize of 4, the UTF-8 bytes 61 62 C3 A9 exceed the 3 allowed. The cut starts at
    // 3, where A9 is a continuation byte, and moves back to 2, so the two-byte character is
    // dropped whole and 2 is returned.
    if (utf8.size() > bufferSize - 1) {
        qsizetype cut = bufferSize - 1;
        while (cut > 0 && (uchar(utf8[cut]) & 0xC0) == 0x80)
            --cut; // not inside a character
        utf8.truncate(cut);
    }
    buffer = utf8Text(utf8);
    return int(utf8.size());
}

QString GetString(const QString& group, const QString& key, const QString& defaultText, const QString& file)
{
    return lookup(group, key, file).value_or(defaultText);
}

bool SetString(const QString& group, const QString& key, const QString& value, const QString& file)
{
    return store(group, key, encodeValue(value), file);
}

int GetInteger(const QString& group, const QString& key, int defaultValue, const QString& file)
{
    const std::optional<QString> value = lookup(group, key, file);
    if (!value)
        return defaultValue;
    return leadingNumber<int>(*value).value_or(defaultValue);
}

bool SetInteger(const QString& group, const QString& key, int value, const QString& file)
{
    return store(group, key, QByteArray::number(value), file);
}

float GetFloat(const QString& group, const QString& key, float defaultValue, const QString& file)
{
    const std::optional<QString> value = lookup(group, key, file);
    if (!value)
        return defaultValue;
    return leadingNumber<float>(*value).value_or(defaultValue);
}

bool SetFloat(const QString& group, const QString& key, float value, const QString& file)
{
    // The shortest text that reads back as exactly this float.
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return store(group, key, QByteArray(buffer, int(r.ptr - buffer)), file);
}
