#pragma once
// "--log [DIR]" of `pelion poll`: a live-logging run of every successful poll
// into a new "Data-<n>" under the start folder's Data, or under DIR.
#include "cli/cli_common.h"
#include "datalog/data_set.h"
#include "live/live_log.h"

#include <QDir>
#include <QStringList>

struct PollLogOption {
    bool wanted = false;
    QString root;  // empty: the start folder's Data
};

// Takes "--log", "--log DIR" or "--log=DIR" out of `args`. A value that
// starts with "-" is the next option, not a folder.
inline bool takePollLogOption(QStringList& args, PollLogOption& option, QString& error)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--"))
            break;
        if (a.startsWith(QLatin1String("--log="))) {
            option = {true, a.mid(6)};
            if (option.root.isEmpty()) {
                error = QStringLiteral("--log= needs a folder");
                return false;
            }
            args.removeAt(i);
            return true;
        }
        if (a == QLatin1String("--log")) {
            option = {true, {}};
            if (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1Char('-'))) {
                option.root = args[i + 1];
                args.removeAt(i + 1);
            }
            args.removeAt(i);
            return true;
        }
    }
    return true;
}

// Starts the run (its message on stderr when the folder cannot be made) and
// says where it logs. The data root is made when missing, as the desktop
// program does at start-up.
inline bool startPollLog(CLiveLog& log, const PollLogOption& option)
{
    QDir().mkpath(option.root.isEmpty() ? DataRoot() : option.root);
    if (!log.start(option.root))
        return false;
    printErr(QStringLiteral("pelion: logging to %1").arg(log.folder()));
    return true;
}
