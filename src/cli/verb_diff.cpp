// pelion diff A B [--model M]: the parameters in which two parameter files
// differ, one line each: label, tab, A's value, tab, B's value.
// Exit code 0 when they are equal, 1 when they differ or on error.
#include "cli/cli_common.h"
#include "cli/param_file_args.h"
#include "cli/verb_registry.h"
#include "params/param_compare.h"
#include "params/param_file.h"

namespace {

const QString kVerb = QStringLiteral("diff");

int runDiff(const QStringList& arguments)
{
    ParamFileArgs parsed;
    if (const auto exit = takeParamFileArgs(arguments, kVerb, 2, QStringLiteral("diff wants two parameter files"), parsed))
        return *exit;
    const QStringList& args = parsed.files;
    const std::optional<ModelCode> model = parsed.model;
    QString error;

    // A .cfg side without --model takes the model of an .acd on the other side.
    const std::optional<ModelCode> modelA = comparisonModel(args[0], args[1], model);
    const std::optional<ModelCode> modelB = comparisonModel(args[1], args[0], model);
    if ((parameterFileKind(args[0]) == ParamFileKind::Text && !modelA) ||
        (parameterFileKind(args[1]) == ParamFileKind::Text && !modelB))
        return usageError(kVerb, QStringLiteral("reading a .cfg file needs --model"));

    const auto a = readParameterFile(args[0], modelA, error);
    if (!a)
        return error.isEmpty() ? ExitFailed : operationFailed(error);
    const auto b = readParameterFile(args[1], modelB, error);
    if (!b)
        return error.isEmpty() ? ExitFailed : operationFailed(error);
    if (a->set.family() != b->set.family())
        return operationFailed(QStringLiteral("Parameter file is not for this model type"));

    const QList<ParamDifference> diffs = compareParameters(a->set, b->set, FloatRule::SameBitsEqual);
    if (diffs.isEmpty()) {
        printOut(QString::fromLatin1(NoDifferencesText));
        return ExitOk;
    }
    QString out;
    for (const ParamDifference& d : diffs)
        out += d.label + QLatin1Char('\t') + d.left + QLatin1Char('\t') + d.right + QLatin1Char('\n');
    printOut(out);
    return ExitFailed;
}

const VerbRegistration reg({kVerb, QStringLiteral("diff A B [--model 3640|2930|2930+]"),
                            QStringLiteral("list the parameters in which two parameter files differ"), &runDiff});

} // namespace
