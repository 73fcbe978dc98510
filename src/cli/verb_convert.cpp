// pelion convert IN OUT [--model 3640|2930|2930+]: a parameter file from one
// form into the other (or the same), each side chosen by its extension.
#include "cli/cli_common.h"
#include "cli/verb_registry.h"
#include "params/param_file.h"

namespace {

const QString kVerb = QStringLiteral("convert");

int runConvert(const QStringList& arguments)
{
    QStringList args = arguments;
    QString error;
    const auto modelText = takeOption(args, QStringLiteral("--model"), error);
    if (!error.isEmpty())
        return usageError(kVerb, error);
    args.removeAll(QStringLiteral("--"));
    if (args.size() != 2)
        return usageError(kVerb, QStringLiteral("convert wants an input and an output file"));
    std::optional<ModelCode> model;
    if (modelText) {
        model = parseModelName(*modelText);
        if (!model)
            return usageError(kVerb, QStringLiteral("unknown model '%1' (use 2930, 2930+ or 3640)").arg(*modelText));
    }
    for (const QString& path : args)
        if (parameterFileKind(path) == ParamFileKind::Unknown)
            return usageError(kVerb, QStringLiteral("'%1' is neither a .cfg nor an .acd file").arg(path));
    if (parameterFileKind(args[0]) == ParamFileKind::Text && !model)
        return usageError(kVerb, QStringLiteral("reading a .cfg file needs --model"));

    const auto loaded = readParameterFile(args[0], model, error);
    if (!loaded)
        return error.isEmpty() ? ExitFailed : operationFailed(error);
    if (!writeParameterFile(loaded->set, loaded->model, args[1], error))
        return error.isEmpty() ? ExitFailed : operationFailed(error);
    return ExitOk;
}

const VerbRegistration reg({kVerb, QStringLiteral("convert IN OUT [--model 3640|2930|2930+]"),
                            QStringLiteral("convert a parameter file between .cfg and .acd"), &runConvert});

} // namespace
