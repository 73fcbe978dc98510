// pelion clock LINK [--set now|"MM/DD/YYYY HH:MM:SS"]
#include "cli/cli_common.h"
#include "cli/link_options.h"
#include "cli/verb_registry.h"
#include "meter/meter.h"

#include <QDateTime>

namespace {

const QString kForm = QStringLiteral("MM/dd/yyyy HH:mm:ss");

// Fills the record in 24-hour form and sets the afternoon mark as well: 15:30 gives hours 15 and
// afternoon 1.
ClockRecord recordOf(const QDateTime& t)
{
    ClockRecord r;
    r.seconds = t.time().second();
    r.minutes = t.time().minute();
    r.hours = t.time().hour();
    // Qt counts Monday as 1 to Sunday as 7; the remainder turns only Sunday's 7 into 0.
    r.weekday = t.date().dayOfWeek() % 7;   // Sunday = 0
    r.day = t.date().day();
    r.month = t.date().month();
    r.year = t.date().year() % 100;
    r.afternoon = r.hours >= 12 ? 1 : 0;
    return r;
}

// Gives 24-hour text whichever form the record is in. In twelve-hour form 12 AM becomes 12 % 12 =
// 0, 12 PM becomes 0 + 12 = 12 and 3 PM becomes 15.
QString textOf(const ClockRecord& r)
{
    int hours = r.hours;
    if (r.twelveHour == 1)
        hours = hours % 12 + (r.afternoon == 1 ? 12 : 0);
    return QString::asprintf("%02d/%02d/%04d %02d:%02d:%02d", r.month, r.day, ClockRecord::fullYear(r.year), hours,
                             r.minutes, r.seconds);
}

int runClock(const QStringList& arguments)
{
    QStringList args = arguments;
    QString error;
    LinkOptions link;
    if (!takeLinkOptions(args, link, error))
        return usageError(QStringLiteral("clock"), error);
    const auto set = takeOption(args, QStringLiteral("--set"), error);
    if (!error.isEmpty())
        return usageError(QStringLiteral("clock"), error);
    // Whatever the two takers left over is unknown, so a mistyped option ends here, before a link
    // is opened.
    if (!args.isEmpty())
        return usageError(QStringLiteral("clock"), QStringLiteral("unexpected argument '%1'").arg(args.constFirst()));
    QDateTime when;
    if (set) {
        // Text that does not fit the form gives an invalid QDateTime, which the check below
        // refuses together with years outside the range.
        when = *set == QLatin1String("now") ? QDateTime::currentDateTime() : QDateTime::fromString(*set, kForm);
        // The meter's year word has two digits: 1970-2069.
        if (!when.isValid() || when.date().year() < 1970 || when.date().year() > 2069)
            return usageError(QStringLiteral("clock"),
                              QStringLiteral("--set takes now or \"MM/DD/YYYY HH:MM:SS\" (1970-2069)"));
    }

    MeterSession session(link);
    if (!session.connect())
        return ExitFailed;
    CMeter& meter = session.meter();
    if (set) {
        const ClockRecord r = recordOf(when);
        if (!meter.SetClock(&r, sizeof r))
            return operationFailed(QStringLiteral("pelion: unable to set the meter's clock"));
    }
    // Read after any setting, so the time printed is what the meter reports, not what was asked
    // for.
    ClockRecord now;
    if (!meter.GetClock(&now, sizeof now))
        return operationFailed(QStringLiteral("pelion: unable to read the meter's clock"));
    printOut(textOf(now));
    return ExitOk;
}

const VerbRegistration registration({QStringLiteral("clock"),
                                     QStringLiteral("clock %1 [--set now|\"MM/DD/YYYY HH:MM:SS\"]").arg(linkUsage()),
                                     QStringLiteral("read or set a meter's real-time clock"), &runClock});

}  // namespace
