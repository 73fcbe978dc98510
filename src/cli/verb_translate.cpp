// pelion translate IN.bin -o DIR [--sections LIST] [--paths LIST] [--vars LIST]
//                  [--status] [--interval H:M:S] [--append]
//
// A 2930 binary log into a CSV data set, as "Binary to CSV Translation"
// does it. Appending to a data set takes its choices from its files unless
// the options give them.
#include "cli/cli_common.h"
#include "cli/log_args.h"
#include "cli/verb_registry.h"
#include "datalog/bin_translation.h"
#include "datalog/logger_settings.h"
#include "platform/host.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kVerb = QStringLiteral("translate");

int runTranslate(const QStringList& arguments)
{
    QStringList args = arguments;
    QString error;
    const auto out = takeOption(args, QStringLiteral("-o"), error);
    const auto sections = takeOption(args, QStringLiteral("--sections"), error);
    const auto paths = takeOption(args, QStringLiteral("--paths"), error);
    const auto vars = takeOption(args, QStringLiteral("--vars"), error);
    const auto interval = takeOption(args, QStringLiteral("--interval"), error);
    const bool status = takeFlag(args, QStringLiteral("--status"));
    const bool append = takeFlag(args, QStringLiteral("--append"));
    if (!error.isEmpty())
        return usageError(kVerb, error);
    args.removeAll(QStringLiteral("--"));
    if (args.size() != 1)
        return usageError(kVerb, QStringLiteral("give one binary log file"));
    if (!out || out->isEmpty())
        return usageError(kVerb, QStringLiteral("-o DIR is required"));

    CBinTranslation::Choice choice;
    int32_t channels = 0;
    if (sections) {
        const auto w = parseChannelList(*sections, kExtractSections, 0);
        if (!w)
            return usageError(kVerb, QStringLiteral("--sections wants numbers from 1 to 5, e.g. 1,3-5, or none"));
        channels |= *w;
    }
    if (paths) {
        const auto w = parseChannelList(*paths, kLogPaths, kPathShift2930);
        if (!w)
            return usageError(kVerb, QStringLiteral("--paths wants numbers from 1 to 10, e.g. 1-4,7, or none"));
        channels |= *w;
    }
    int32_t variables = 0;
    if (vars) {
        QString bad;
        const auto w = parseVariableList(*vars, &bad);
        if (!w)
            return usageError(kVerb, QStringLiteral("unknown variable '%1' (a box name such as \"Section Flow\" or a "
                                                    "bit number 0-15)")
                                         .arg(bad));
        variables = *w;
    }
    if (interval) {
        const auto hms = parseInterval(*interval);
        if (!hms)
            return usageError(kVerb, QStringLiteral("--interval wants H:M:S with hours 0-24, minutes and seconds 0-59"));
        choice.hours = hms->hours;
        choice.minutes = hms->minutes;
        choice.seconds = hms->seconds;
    }
    const QString input = args.constFirst();
    if (!QFileInfo(input).isFile())
        return operationFailed(QStringLiteral("pelion: no such file: %1").arg(input));

    CBinTranslation t;
    if (!t.chooseInput(input))
        return ExitFailed;
    const QString dest = QDir::cleanPath(QFileInfo(*out).absoluteFilePath());
    const QString parent = QFileInfo(dest).absolutePath();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return operationFailed(QStringLiteral("Unable to create folder: %1").arg(parent));
    if (CBinTranslation::holdsDataSet(dest)) {
        if (append) {
            t.changeDestination(dest, CBinTranslation::Existing::Append);
        } else if (!host().askYesNo(QStringLiteral("The folder %1 already exists\nDo you wish to overwrite any existing files")
                                        .arg(QFileInfo(dest).fileName()))) {
            return operationFailed(QStringLiteral("pelion: nothing was translated (--append adds to the data set, "
                                                  "--yes overwrites it)"));
        } else if (!t.changeDestination(dest, CBinTranslation::Existing::Overwrite)) {
            return ExitFailed;
        }
    } else {
        t.setDestination(dest);
    }
    const bool given = sections || paths || vars || status;
    choice.logStatus = given ? status : t.logStatus();
    choice.channels = given ? channels : t.channels();
    choice.variables = given ? variables : t.variables();
    const int64_t total = t.recordCount();
    const bool done = t.translate(choice, [total](int64_t first, int64_t last) {
        printErr(CBinTranslation::progressLine(first, last) + QStringLiteral(" of %1").arg(total));
    });
    if (!done)
        return ExitFailed;
    printOut(QStringLiteral("%1 into %2 (prefix %3), %4 lines")
                 .arg(t.resultLine(), t.destination(), t.prefix())
                 .arg(t.linesWritten()));
    return t.failures().any() ? ExitFailed : ExitOk;
}

const VerbRegistration registration(
    {kVerb,
     QStringLiteral("translate IN.bin -o DIR [--sections LIST] [--paths LIST] [--vars LIST] [--status] "
                    "[--interval H:M:S] [--append]"),
     QStringLiteral("translate a 2930 binary log into a CSV data set"), &runTranslate});

}  // namespace
