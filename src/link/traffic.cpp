/*
 * Turns frames into records and hands them to whoever registered as an observer. A link calls
 * makeRecord, which blanks the masked bytes, and then publish, which calls the observers in the
 * order of their ids. The observer list is one shared object for the process and has no lock here.
 * The text helpers render a record's bytes and checks for the log and the screen.
 */
#include "link/traffic.h"

#include <algorithm>
#include <map>

namespace traffic {
namespace {

struct Observers {
    std::map<int, Observer> byId;
    int next = 1;
};

// Never destroyed: windows and links may let go at the end of the process.
Observers& observers()
{
    static auto* o = new Observers;
    return *o;
}

bool masked(uint32_t i, uint32_t maskOffset, uint32_t maskLength)
{
    // The subtraction comes after the lower bound test, so it cannot wrap, while maskOffset +
    // maskLength could. Offset 4 with length 3 hides bytes 4, 5 and 6.
    return maskLength > 0 && i >= maskOffset && i - maskOffset < maskLength;
}

} // namespace

QString hexText(const QByteArray& bytes, uint32_t maskOffset, uint32_t maskLength)
{
    static const char hex[] = "0123456789ABCDEF";
    QString text;
    // A byte takes three characters, masked or not, so the columns line up and the text ends in a
    // space.
    text.reserve(3 * bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (masked(static_cast<uint32_t>(i), maskOffset, maskLength)) {
            text.append(u"** ");
            continue;
        }
        const auto b = static_cast<uint8_t>(bytes[i]);
        text.append(QLatin1Char(hex[b >> 4]));
        text.append(QLatin1Char(hex[b & 0x0F]));
        text.append(u' ');
    }
    return text;
}

QString hexText(const Record& record) { return hexText(record.bytes, record.maskOffset, record.maskLength); }

QString checksText(const std::vector<Check>& checks, bool marks)
{
    QStringList parts;
    for (const Check& c : checks) {
        if (c.state == Check::NotMade)
            continue;
        const bool held = c.state == Check::Passed;
        if (marks)
            parts << c.name + (held ? QStringLiteral(" \u2713") : QStringLiteral(" \u2717"));
        else
            parts << c.name + (held ? QStringLiteral(" ok") : QStringLiteral(" FAILED"));
    }
    return parts.join(marks ? QStringLiteral("  ") : QStringLiteral(", "));
}

bool checksPassed(const std::vector<Check>& checks)
{
    return std::none_of(checks.begin(), checks.end(), [](const Check& c) { return c.state == Check::Failed; });
}

Record makeRecord(Direction direction, const void* bytes, uint32_t count, const Note& note, bool tcp)
{
    Record r;
    r.time = QDateTime::currentDateTime();
    r.direction = direction;
    // A null pointer gives an empty record whatever the count says.
    r.bytes = QByteArray(static_cast<const char*>(bytes), bytes ? static_cast<qsizetype>(count) : 0);
    // The bytes are zeroed in the record's own copy, before anyone can see it. The mask range is
    // kept as well, because hexText needs it to print "**" where the zeros would otherwise read as
    // real 00 bytes.
    for (uint32_t i = 0; i < count && bytes; ++i) {
        if (masked(i, note.maskOffset, note.maskLength))
            r.bytes[static_cast<qsizetype>(i)] = 0;
    }
    r.maskOffset = note.maskOffset;
    r.maskLength = note.maskLength;
    r.meaning = note.meaning;
    r.checks = note.checks;
    r.tcp = tcp;
    return r;
}

int addObserver(Observer observer)
{
    Observers& o = observers();
    const int id = o.next++;
    o.byId.emplace(id, std::move(observer));
    return id;
}

void removeObserver(int id) { observers().byId.erase(id); }

bool observed() { return !observers().byId.empty(); }

void publish(const Record& record)
{
    // An observer may add or remove observers (a window that closes).
    const std::map<int, Observer> now = observers().byId;
    // The loop walks a copy, so changes to the list cannot invalidate it. The lookup in the live
    // list skips an observer that an earlier one has just removed, and one added during the round
    // gets its first record with the next publish.
    for (const auto& [id, observer] : now) {
        if (observers().byId.count(id) && observer)
            observer(record);
    }
}

} // namespace traffic
