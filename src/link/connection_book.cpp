#include "link/connection_book.h"
#include "base/inistore.h"

#include <QStringList>
#include <algorithm>

namespace {
const QString kCountGroup = QStringLiteral("Connections\\Connection");
const QString kCountKey = QStringLiteral("count");
const QString kName = QStringLiteral("nam");
const QString kPhone = QStringLiteral("phone");
const QString kParfile = QStringLiteral("parfile");
}

QString BookSection(int number) { return QStringLiteral("Connections\\C-%1").arg(number); }

int ConnectionBook::count(int defaultCount) const
{
    // A stored -3 reads as 0 and 1000 as 256, so loops over 1 ... count stay bounded.
    const int n = GetInteger(kCountGroup, kCountKey, defaultCount, m_file);
    return std::clamp(n, 0, kMaxEntries);
}

BookEntry ConnectionBook::entry(int number) const
{
    const QString section = BookSection(number);
    BookEntry e;
    e.number = number;
    e.name = GetString(section, kName, QString(), m_file);
    e.phone = GetString(section, kPhone, QString(), m_file);
    e.parfile = GetString(section, kParfile, QString(), m_file);
    return e;
}

std::vector<BookEntry> ConnectionBook::listed() const
{
    std::vector<BookEntry> out;
    const int n = count(1);
    for (int k = 1; k <= n; ++k) {
        BookEntry e = entry(k);
        // An entry without a phone keeps its number but is left out, so a position in this list
        // can differ from the entry number; e.number is the one to pass on.
        if (!e.phone.isEmpty())
            out.push_back(std::move(e));
    }
    return out;
}

int ConnectionBook::add(const QString& name, const QString& phone)
{
    const int number = count(0) + 1;
    if (number > kMaxEntries)
        return 0;
    SetInteger(kCountGroup, kCountKey, number, m_file);
    store(number, name, phone);
    return number;
}

void ConnectionBook::store(int number, const QString& name, const QString& phone)
{
    const QString section = BookSection(number);
    SetString(section, kName, name, m_file);
    SetString(section, kPhone, phone, m_file);
    SetString(section, kParfile, QString(), m_file);
}

bool ConnectionBook::remove(int number)
{
    const int n = count(1);
    if (number < 1 || number > n)
        return false;
    // Copies upwards from the gap, so each entry is read before it is overwritten. Removing 2 of 4
    // moves 3 to 2 and 4 to 3, then empties C-4 and stores count 3.
    for (int k = number; k < n; ++k) {
        const BookEntry next = entry(k + 1);
        const QString section = BookSection(k);
        SetString(section, kName, next.name, m_file);
        SetString(section, kPhone, next.phone, m_file);
        SetString(section, kParfile, next.parfile, m_file);
    }
    // The settings store cannot drop keys; the last entry is emptied and
    // lies beyond the new count, where nothing reads it.
    const QString last = BookSection(n);
    SetString(last, kName, QString(), m_file);
    SetString(last, kPhone, QString(), m_file);
    SetString(last, kParfile, QString(), m_file);
    SetInteger(kCountGroup, kCountKey, n - 1, m_file);
    return true;
}

bool IsDialablePhone(const QString& phone)
{
    bool anyDigit = false;
    for (const QChar c : phone) {
        // isDigit also accepts digits of other scripts, which have no ASCII form for a modem; the
        // limit of 128 leaves 0-9.
        if (c.isDigit() && c.unicode() < 128) {
            anyDigit = true;
            continue;
        }
        switch (c.toUpper().unicode()) {
        case '*': case '#': case ',': case '+': case 'P': case 'T': case 'W': case ' ':
            continue;
        default:
            return false;
        }
    }
    return anyDigit;
}

QString PhoneRefusalText(const QString& phone)
{
    return QStringLiteral("The phone number \"%1\" cannot be dialled.\n\n"
                          "Use only digits, blanks and the dial characters * # , + P T W.")
        .arg(phone);
}

bool ParseIpAddress(const QString& text, uint32_t& address)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    uint32_t value = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        const int octet = part.toInt();
        if (octet > 255)
            return false;
        // Octets 1, 2, 3, 4 build up 0x01, 0x0102, 0x010203, 0x01020304.
        value = (value << 8) | uint32_t(octet);
    }
    // Written once all four parts have passed, so a refusal leaves the caller's value as it was.
    address = value;
    return true;
}
