/*
 * Takes the optional --model out of the arguments and then insists on an exact number of .cfg or
 * .acd names; a usage error is printed here, so the calling verb only has to return the code it
 * gets.
 */
#include "cli/param_file_args.h"

#include "cli/cli_common.h"
#include "params/param_file.h"

std::optional<int> takeModelOption(QStringList& args, const QString& verb, std::optional<ModelCode>& model)
{
    QString error;
    const auto modelText = takeOption(args, QStringLiteral("--model"), error);
    if (!error.isEmpty())
        return usageError(verb, error);
    if (modelText) {
        model = parseModelName(*modelText);
        if (!model)
            return usageError(verb, QStringLiteral("unknown model '%1' (use 2930, 2930+ or 3640)").arg(*modelText));
    }
    return std::nullopt;
}

std::optional<int> takeParamFileArgs(QStringList args, const QString& verb, int fileCount,
                                     const QString& countMessage, ParamFileArgs& out)
{
    // takeModelOption leaves the model alone without --model, so a reused `out` would otherwise
    // keep an old one.
    out.model.reset();
    if (const auto rc = takeModelOption(args, verb, out.model))
        return rc;
    args.removeAll(QStringLiteral("--"));
    if (args.size() != fileCount)
        return usageError(verb, countMessage);
    for (const QString& path : args)
        if (parameterFileKind(path) == ParamFileKind::Unknown)
            return usageError(verb, QStringLiteral("'%1' is neither a .cfg nor an .acd file").arg(path));
    out.files = args;
    return std::nullopt;
}
