// pelion volume LINK --section N --value X: sets a section's totalized
// volume in the meter (sections counted from 1, as the operator sees them).
#include "cli/cli_common.h"
#include "cli/link_options.h"
#include "cli/verb_registry.h"
#include "meter/meter.h"

#include <cmath>

namespace {

// Checks the whole command line before connecting, so a usage error is reported without calling
// connect(). The order matters: the link options give the model, and the model gives the range for
// --section.
int runVolume(const QStringList& arguments)
{
    QStringList args = arguments;
    LinkOptions link;
    QString error;
    if (!takeLinkOptions(args, link, error))
        return usageError(QStringLiteral("volume"), error);
    const auto section = takeOption(args, QStringLiteral("--section"), error);
    const auto value = takeOption(args, QStringLiteral("--value"), error);
    // One check serves both options, since they report into the same error text.
    if (!error.isEmpty())
        return usageError(QStringLiteral("volume"), error);
    if (!args.isEmpty())
        return usageError(QStringLiteral("volume"), QStringLiteral("unexpected argument \"%1\"").arg(args.first()));
    if (!section || !value)
        return usageError(QStringLiteral("volume"), QStringLiteral("--section and --value are required"));

    // The highest section number depends on the meter family, so link must be filled in first.
    const int sections = countsOf(familyOf(link.model)).sections;
    const auto number = parseInteger(*section, 1, sections);
    if (!number)
        return usageError(QStringLiteral("volume"),
                          QStringLiteral("--section wants a section number from 1 to %1").arg(sections));
    bool ok = false;
    // toFloat also accepts words such as "inf" and "nan", hence the isfinite test before a value
    // can go to the meter.
    const float volume = value->trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(volume))
        return usageError(QStringLiteral("volume"), QStringLiteral("--value wants a number, not \"%1\"").arg(*value));

    MeterSession session(link);
    if (!session.connect())
        return ExitFailed;
    // The operator counts sections from 1 and the meter call from 0, so --section 3 is passed as
    // 2.
    const bool set = session.meter().SetSectionVolume(static_cast<int>(*number) - 1, volume);
    if (!set)
        return operationFailed(QStringLiteral("Unable to set the volume of section %1").arg(*number));
    // Shows the float that was sent, with three decimals: 12.5 prints as "12.500".
    printOut(QStringLiteral("section %1 volume set to %2").arg(*number).arg(static_cast<double>(volume), 0, 'f', 3));
    return ExitOk;
}

const VerbRegistration reg({QStringLiteral("volume"),
                            QStringLiteral("volume ") + linkUsage() + QStringLiteral(" --section N --value X"),
                            QStringLiteral("set a section's totalized volume in the meter"), &runVolume});

} // namespace
