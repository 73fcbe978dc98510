// pelion poll LINK [--count N] [--interval MS] [--json | --fields] [--log [DIR]]
//
// Without --json or --fields the values come as a table with the units of
// the meter's unit system, read from the meter once before the first poll.
// --fields is the earlier "Field: v v v" form that scripts read.
#include "cli/cli_common.h"
#include "cli/poll_log_option.h"
#include "cli/link_options.h"
#include "cli/verb_registry.h"
#include "meter/meter.h"
#include "meter/live_data_text.h"
#include "platform/pump.h"

#include <optional>

namespace {

// Polls a meter a set number of times and prints each result as a table, JSON or field lines, with
// an optional log. The arguments are checked in full before the link is opened; then come the log,
// the unit system for the table, and the poll loop. A failed poll or log write does not end the
// loop but is counted, and the count decides the exit code.
int runPoll(const QStringList& arguments)
{
    QStringList args = arguments;
    QString error;
    LinkOptions link;
    if (!takeLinkOptions(args, link, error))
        return usageError(QStringLiteral("poll"), error);
    PollLogOption logOption;
    if (!takePollLogOption(args, logOption, error))
        return usageError(QStringLiteral("poll"), error);
    const auto countText = takeOption(args, QStringLiteral("--count"), error);
    const auto intervalText = takeOption(args, QStringLiteral("--interval"), error);
    const bool json = takeFlag(args, QStringLiteral("--json"));
    const bool fields = takeFlag(args, QStringLiteral("--fields"));
    // takeOption reports a missing value only through error, so one test after the last option
    // covers them both.
    if (!error.isEmpty())
        return usageError(QStringLiteral("poll"), error);
    if (!args.isEmpty())
        return usageError(QStringLiteral("poll"), QStringLiteral("unexpected argument '%1'").arg(args.constFirst()));
    if (json && fields)
        return usageError(QStringLiteral("poll"), QStringLiteral("--json and --fields exclude each other"));
    long long count = 1, interval = 1000;
    if (countText) {
        const auto v = parseInteger(*countText, 1, 100000000);
        if (!v)
            return usageError(QStringLiteral("poll"), QStringLiteral("--count must be a whole number of at least 1"));
        count = *v;
    }
    if (intervalText) {
        // The upper bound is 24 hours in milliseconds. It fits 32 bits, so the cast to uint32_t in
        // the loop loses nothing.
        const auto v = parseInteger(*intervalText, 0, 86400000);
        if (!v)
            return usageError(QStringLiteral("poll"), QStringLiteral("--interval must be 0 to 86400000 ms"));
        interval = *v;
    }

    MeterSession session(link);
    if (!session.connect())
        return ExitFailed;
    CMeter& meter = session.meter();
    CLiveLog log;
    // The log is started before the first poll, so a log that cannot be opened ends the run before
    // any values are printed.
    if (logOption.wanted && !startPollLog(log, logOption))
        return ExitFailed;
    // Stays empty when the read fails, and the table then gets a null pointer. That case only
    // warns; it does not count as a failure.
    std::optional<SystemParams> system;
    if (!json && !fields) {
        SystemParams read{};
        if (meter.GetSystemParams(&read, int(sizeof read), true))
            system = read;
        else
            printErr(QStringLiteral("pelion: the meter's unit system could not be read; the values are in the meter's units"));
    }
    int failures = 0;
    for (long long n = 1; n <= count; ++n) {
        // The wait stands between polls only: three polls wait twice. It starts when the previous
        // poll is finished, so the period is the interval plus the time of the poll and its
        // output. After a failed poll it applies as well.
        if (n > 1)
            PumpDelay(uint32_t(interval));
        if (!meter.Poll(false)) {
            ++failures;
            printErr(QStringLiteral("pelion: poll %1 failed: Communication Error ID = %2").arg(n).arg(meter.commErrorId()));
            // A failed poll uses up its number and is neither printed nor logged, so --count 5
            // with one failure gives four results.
            continue;
        }
        if (json)
            printOut(LiveDataJson(meter));
        else if (fields)
            printOut(QStringLiteral("Poll %1\n%2").arg(n).arg(LiveDataText(meter)));
        else
            printOut(QStringLiteral("%1Poll %2\n\n%3").arg(n > 1 ? QStringLiteral("\n") : QString()).arg(n).arg(LiveDataTable(meter, system ? &*system : nullptr)));
        // Runs only after a good poll, when meter holds fresh values. The values are already
        // printed by then, so a log error costs only the log entry and the exit code.
        if (log.isOn() && !log.append(meter))
            ++failures;
    }
    return failures == 0 ? ExitOk : ExitFailed;
}

const VerbRegistration registration({QStringLiteral("poll"),
                                     QStringLiteral("poll %1 [--count N] [--interval MS] [--json | --fields] [--log [DIR]]\n"
                                                    "  without --json or --fields: a table, sections, paths and level inputs as\n"
                                                    "  columns, units in the row names; --json: one object per poll on one line;\n"
                                                    "  --fields: one \"Field: v v v\" line per field")
                                         .arg(linkUsage()),
                                     QStringLiteral("poll a meter's live values"), &runPoll});

}  // namespace
