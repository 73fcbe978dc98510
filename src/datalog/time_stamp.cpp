/*
 * Formats and parses the date and time stamps of the series files and supplies the current local
 * time. ParseTimeStamp moves one index through the text with number, take and skipBlanks, and
 * accepts the stamp only if that index reaches the end and Qt finds both date and time valid.
 */
#include "datalog/time_stamp.h"

#include "platform/ole_date.h"

#include <QTimeZone>

namespace {
std::function<QDateTime()>& nowSource()
{
    static std::function<QDateTime()> source;
    return source;
}
}

QDateTime LocalNow()
{
    const auto& source = nowSource();
    return source ? source() : QDateTime::currentDateTime();
}

void setLocalNowSource(std::function<QDateTime()> source) { nowSource() = std::move(source); }

QString LiveTimeStamp(const QDateTime& when)
{
    return when.toString(QStringLiteral("MM/dd/yy HH:mm:ss"));
}

QString FieldTimeStamp(int month, int day, int year, int hour, int minute, int second, const char* suffix)
{
    return QString::asprintf("%.2d/%.2d/%.4d %.2d:%.2d:%.2d%s", month, day, year, hour, minute, second,
                             suffix ? suffix : "");
}

namespace {
// Reads an unsigned decimal number at `i`; -1 without one.
int number(const QString& text, qsizetype& i, int maxDigits, int* digitsOut = nullptr)
{
    int value = 0, digits = 0;
    // isDigit also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // value, hence the limit to ASCII. The digit limit keeps value from overflowing.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128 && digits < maxDigits) {
        value = value * 10 + (text[i].unicode() - '0');
        ++i;
        ++digits;
    }
    if (digitsOut)
        *digitsOut = digits;
    return digits == 0 ? -1 : value;
}

bool take(const QString& text, qsizetype& i, QChar c)
{
    if (i < text.size() && text[i] == c) {
        ++i;
        return true;
    }
    return false;
}

void skipBlanks(const QString& text, qsizetype& i)
{
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
}
}

std::optional<QDateTime> ParseTimeStamp(const QString& text)
{
    qsizetype i = 0;
    skipBlanks(text, i);
    int yearDigits = 0;
    const int month = number(text, i, 2);
    if (month < 0 || !take(text, i, QLatin1Char('/')))
        return std::nullopt;
    const int day = number(text, i, 2);
    if (day < 0 || !take(text, i, QLatin1Char('/')))
        return std::nullopt;
    int year = number(text, i, 4, &yearDigits);
    if (year < 0 || (yearDigits != 2 && yearDigits != 4))
        return std::nullopt;
    // 69 becomes 2069 and 70 becomes 1970.
    if (yearDigits == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = 0, minute = 0, second = 0;
    skipBlanks(text, i);
    // Without a digit here the time stays midnight, and leftover text is caught by the end check
    // below.
    if (i < text.size() && text[i].isDigit()) {
        hour = number(text, i, 2);
        if (!take(text, i, QLatin1Char(':')))
            return std::nullopt;
        minute = number(text, i, 2);
        if (minute < 0)
            return std::nullopt;
        if (take(text, i, QLatin1Char(':'))) {
            second = number(text, i, 2);
            if (second < 0)
                return std::nullopt;
        }
        skipBlanks(text, i);
        const QString marker = text.mid(i).trimmed().toUpper();
        if (marker == QLatin1String("AM") || marker == QLatin1String("PM")) {
            if (hour < 1 || hour > 12)
                return std::nullopt;
            // The remainder turns 12 into 0 first, so 12 AM is hour 0, 12 PM is 12 and 1 PM is 13.
            hour = (hour % 12) + (marker == QLatin1String("PM") ? 12 : 0);
            // The marker is the last thing allowed, so the index jumps to the end. Any other
            // trailing text leaves it where it is, and the stamp is rejected.
            i = text.size();
        }
    }
    skipBlanks(text, i);
    if (i != text.size())
        return std::nullopt;
    // number checks digits, not ranges; a date such as 02/30 or an hour of 25 is turned down by
    // the validity test below.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

double OleDateOfTimeStamp(const QString& text)
{
    const auto when = ParseTimeStamp(text);
    return when ? oleDateFromDateTime(*when) : 0.0;
}
