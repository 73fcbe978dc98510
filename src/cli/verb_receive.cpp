// pelion receive LINK -o OUT.cfg|OUT.acd
#include "cli/cli_common.h"
#include "cli/link_options.h"
#include "cli/verb_registry.h"
#include "meter/meter.h"

#include <QFileInfo>

namespace {

int runReceive(const QStringList& arguments)
{
    QStringList args = arguments;
    QString error;
    LinkOptions link;
    if (!takeLinkOptions(args, link, error))
        return usageError(QStringLiteral("receive"), error);
    const auto out = takeOption(args, QStringLiteral("-o"), error);
    if (!error.isEmpty())
        return usageError(QStringLiteral("receive"), error);
    // An empty name is refused like a missing one.
    if (!out || out->isEmpty())
        return usageError(QStringLiteral("receive"), QStringLiteral("-o OUT.cfg|OUT.acd is required"));
    if (!args.isEmpty())
        return usageError(QStringLiteral("receive"), QStringLiteral("unexpected argument '%1'").arg(args.constFirst()));
    // suffix() takes what follows the last dot, so site.v2.CFG gives cfg. It is checked before
    // connecting, so that a bad name does not cost a whole transfer.
    const QString suffix = QFileInfo(*out).suffix().toLower();
    if (suffix != QLatin1String("cfg") && suffix != QLatin1String("acd"))
        return usageError(QStringLiteral("receive"), QStringLiteral("the output file must end in .cfg or .acd"));

    // Each return below ends the session through its destructor, which resumes a connected meter
    // and disconnects, also after a failed transfer.
    MeterSession session(link);
    if (!session.connect())
        return ExitFailed;
    CMeter& meter = session.meter();
    // The parameters land in the meter object, and the file is written from there; a failed
    // transfer returns before any file is written.
    if (!meter.ReceiveAll())
        return operationFailed(QStringLiteral("pelion: receiving the parameters failed"));
    // Only cfg and acd get this far, so whatever is not cfg is saved as binary.
    const bool saved = suffix == QLatin1String("cfg") ? meter.WriteTextFile(*out) : meter.SaveBinary(*out, 0);
    if (!saved)
        return operationFailed(QStringLiteral("pelion: the parameters could not be saved to %1").arg(*out));
    return ExitOk;
}

const VerbRegistration registration({QStringLiteral("receive"),
                                     QStringLiteral("receive %1 -o OUT.cfg|OUT.acd").arg(linkUsage()),
                                     QStringLiteral("receive the parameters from a meter and save them"),
                                     &runReceive});

}  // namespace
