// pelion convert IN OUT [--model 3640|2930|2930+]: a parameter file from one
// form into the other (or the same), each side chosen by its extension.
#include "cli/cli_common.h"
#include "cli/param_file_args.h"
#include "cli/verb_registry.h"
#include "params/param_file.h"

namespace {

// Must stay above `reg`, which copies it: objects in one source file are initialised in order of
// definition.
const QString kVerb = QStringLiteral("convert");

int runConvert(const QStringList& arguments)
{
    ParamFileArgs parsed;
    if (const auto exit = takeParamFileArgs(arguments, kVerb, 2, QStringLiteral("convert wants an input and an output file"), parsed))
        return *exit;
    const QStringList& args = parsed.files;
    const std::optional<ModelCode> model = parsed.model;
    QString error;
    // Only the input needs this check, since the model for the output comes from the loaded file.
    if (parameterFileKind(args[0]) == ParamFileKind::Text && !model)
        return usageError(kVerb, QStringLiteral("reading a .cfg file needs --model"));

    const auto loaded = readParameterFile(args[0], model, error);
    // With `error` empty the verb fails without a message of its own.
    if (!loaded)
        return error.isEmpty() ? ExitFailed : operationFailed(error);
    // Uses the model the reader reported, so an .acd input converts without --model.
    if (!writeParameterFile(loaded->set, loaded->model, args[1], error))
        return error.isEmpty() ? ExitFailed : operationFailed(error);
    return ExitOk;
}

const VerbRegistration reg({kVerb, QStringLiteral("convert IN OUT [--model 3640|2930|2930+]"),
                            QStringLiteral("convert a parameter file between .cfg and .acd"), &runConvert});

} // namespace
