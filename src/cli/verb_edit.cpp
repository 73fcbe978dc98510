// pelion edit IN.cfg|IN.acd -o OUT.cfg|OUT.acd [--model M] --set LABEL=VALUE ...
// pelion edit IN.cfg|IN.acd [--model M] --list
//
// Changes fields of a parameter file by the labels `pelion diff` prints, with
// the editing dialogs' conversions and checks. The values are set in the
// order given; a refused one prints why and nothing is written (exit 1).
// --list prints every editable label and its value, one per line, tab
// between.
#include "base/file_utils.h"
#include "cli/cli_common.h"
#include "cli/param_file_args.h"
#include "cli/verb_registry.h"
#include "dialogs/param_edit.h"
#include "link/comm_center.h"
#include "meter/meter.h"
#include "meter/meter_models.h"
#include "params/binary_param_file.h"
#include "params/param_file.h"

#include <QDir>
#include <memory>

namespace {

const QString kVerb = QStringLiteral("edit");

int runEdit(const QStringList& arguments)
{
    QStringList args = arguments;
    QString error;
    const auto out = takeOption(args, QStringLiteral("-o"), error);
    if (!error.isEmpty())
        return usageError(kVerb, error);
    QStringList sets;
    while (const auto set = takeOption(args, QStringLiteral("--set"), error))
        sets << *set;
    if (!error.isEmpty())
        return usageError(kVerb, error);
    const bool list = takeFlag(args, QStringLiteral("--list"));

    ParamFileArgs parsed;
    if (const auto exit = takeParamFileArgs(args, kVerb, 1, QStringLiteral("edit wants one parameter file"), parsed))
        return *exit;
    const QString in = parsed.files.constFirst();
    if (!list && sets.isEmpty())
        return usageError(kVerb, QStringLiteral("give --set LABEL=VALUE (or --list)"));
    if (!sets.isEmpty() && (!out || out->isEmpty()))
        return usageError(kVerb, QStringLiteral("-o OUT.cfg|OUT.acd is required"));
    if (out && parameterFileKind(*out) == ParamFileKind::Unknown)
        return usageError(kVerb, QStringLiteral("the output file must end in .cfg or .acd"));

    std::optional<ModelCode> model = parsed.model;
    const bool binaryIn = parameterFileKind(in) == ParamFileKind::Binary;
    if (binaryIn) {
        const std::optional<int32_t> code = binaryFileModel(in);
        if (!code || !isValidModelCode(*code))
            return operationFailed(QStringLiteral("Unable to read flowmeter parameter file"));
        if (model && int32_t(*model) != *code)
            return operationFailed(QStringLiteral("Parameter file is not for this model type"));
        model = static_cast<ModelCode>(*code);
    } else if (!model) {
        return usageError(kVerb, QStringLiteral("reading a .cfg file needs --model"));
    }

    // The file goes through a meter object of its family, as in the program.
    CCommCenter center;
    const std::unique_ptr<CMeter> meter = CreateMeter(*model, &center);
    const bool read = binaryIn ? meter->LoadBinary(in, 0) : meter->ReadTextFile(in);
    if (!read)
        return operationFailed(QStringLiteral("Unable to read flowmeter parameter file"));

    paramedit::Editor editor(*meter, QDir::currentPath() + QStringLiteral("/transducers.set"));
    if (list) {
        QString text;
        for (const paramedit::FieldValue& f : editor.list())
            text += f.label + QLatin1Char('\t') + f.value + QLatin1Char('\n');
        printOut(text);
        if (sets.isEmpty())
            return ExitOk;
    }
    for (const QString& set : sets) {
        const qsizetype eq = set.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return usageError(kVerb, QStringLiteral("--set wants LABEL=VALUE, not '%1'").arg(set));
        const QString label = set.left(eq).trimmed();
        if (!editor.knows(label))
            return usageError(kVerb, QStringLiteral("no field '%1' (pelion edit %2 --list shows them)").arg(label, in));
        if (const auto refused = editor.set(label, set.mid(eq + 1)))
            return operationFailed(*refused);
    }
    const bool text = parameterFileKind(*out) == ParamFileKind::Text;
    if (!(text ? meter->WriteTextFile(*out) : meter->SaveBinary(*out, 0)))
        return operationFailed(QStringLiteral("pelion: the parameters could not be saved to %1").arg(*out));
    return ExitOk;
}

const VerbRegistration reg({kVerb,
                            QStringLiteral("edit IN.cfg|IN.acd -o OUT.cfg|OUT.acd [--model 3640|2930|2930+] "
                                           "--set LABEL=VALUE ... | edit IN [--model M] --list"),
                            QStringLiteral("change fields of a parameter file by their labels"), &runEdit});

} // namespace
