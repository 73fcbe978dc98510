// pelion send LINK IN.cfg|IN.acd [--yes] [--force]
//
// A set holding values that are no number (NaN, infinite) is not sent unless
// --force is given: the meter would take them as its parameters.
#include "cli/cli_common.h"
#include "cli/link_options.h"
#include "cli/verb_registry.h"
#include "meter/meter.h"
#include "params/param_file.h"
#include "params/text_param_file.h"
#include "platform/host.h"

#include <QFileInfo>

namespace {

int runSend(const QStringList& arguments)
{
    QStringList args = arguments;
    QString error;
    const bool force = takeFlag(args, QStringLiteral("--force"));
    LinkOptions link;
    if (!takeLinkOptions(args, link, error))
        return usageError(QStringLiteral("send"), error);
    if (args.size() != 1)
        return usageError(QStringLiteral("send"), QStringLiteral("give one parameter file to send"));
    const QString path = args.constFirst();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("cfg") && suffix != QLatin1String("acd"))
        return usageError(QStringLiteral("send"), QStringLiteral("the parameter file must end in .cfg or .acd"));
    if (!QFileInfo(path).isFile())
        return operationFailed(QStringLiteral("pelion: no such file: %1").arg(path));

    MeterSession session(link);
    CMeter& meter = session.meter();
    const bool loaded = suffix == QLatin1String("cfg") ? meter.ReadTextFile(path) : meter.LoadBinary(path, 0);
    if (!loaded)
        return operationFailed(QStringLiteral("pelion: unable to read flowmeter parameter file %1").arg(path));
    const auto read = readParameterFile(path, link.model, error);
    if (!read)
        return operationFailed(QStringLiteral("pelion: unable to read flowmeter parameter file %1").arg(path));
    if (const QStringList keys = NonFiniteValueKeys(read->set); !keys.isEmpty() && !force)
        return operationFailed(QStringLiteral("pelion: these parameters hold no number: %1\n"
                                              "pelion: nothing was sent (--force sends them as they are)")
                                   .arg(keys.join(QStringLiteral(", "))));
    if (!host().askYesNo(QStringLiteral("Sending parameters will erase the current parameters.\n\nDo you wish to continue")))
        return operationFailed(QStringLiteral("pelion: nothing was sent"));
    if (!session.connect())
        return ExitFailed;
    const bool sent = meter.SendAll();
    if (!sent)
        host().message(QStringLiteral("Parameter upload failed"));
    return sent ? ExitOk : ExitFailed;
}

const VerbRegistration registration({QStringLiteral("send"),
                                     QStringLiteral("send %1 IN.cfg|IN.acd [--yes] [--force]").arg(linkUsage()),
                                     QStringLiteral("send a parameter file to a meter"), &runSend});

}  // namespace
