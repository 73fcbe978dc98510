// pelion version LINK
#include "cli/cli_common.h"
#include "cli/link_options.h"
#include "cli/verb_registry.h"
#include "meter/meter.h"

namespace {

// Connects, reads the firmware text and prints it, so stdout gets nothing unless the read
// succeeds.
int runVersion(const QStringList& arguments)
{
    QStringList args = arguments;
    QString error;
    LinkOptions link;
    if (!takeLinkOptions(args, link, error))
        return usageError(QStringLiteral("version"), error);
    // The link options are already out of args, so a word still there is one this verb does not
    // take.
    if (!args.isEmpty())
        return usageError(QStringLiteral("version"), QStringLiteral("unexpected argument '%1'").arg(args.constFirst()));
    MeterSession session(link);
    // Returns the failure code without adding a message here.
    if (!session.connect())
        return ExitFailed;
    QString text;
    if (!session.meter().GetFirmwareText(text, true))
        return operationFailed(QStringLiteral("pelion: unable to read the firmware version"));
    printOut(text);
    return ExitOk;
}

const VerbRegistration registration({QStringLiteral("version"), QStringLiteral("version %1").arg(linkUsage()),
                                     QStringLiteral("print a meter's firmware version"), &runVersion});

}  // namespace
