// pelion show FILE [--model M] [--pdf OUT.pdf] [--title TEXT]: the parameter
// printout of a file, as text on stdout (a form-feed line between pages) or
// painted into a PDF.
#include "cli/cli_common.h"
#include "cli/param_file_args.h"
#include "cli/verb_registry.h"
#include "params/param_file.h"
#include "params/param_print_renderer.h"

#include <QFileInfo>

namespace {

// Must stay above reg: statics of one file are initialised in order, and reg copies this string.
const QString kVerb = QStringLiteral("show");

// Parses the options, loads the file into a parameter set, then hands the set, its model and the
// heading to the PDF or the text output.
int runShow(const QStringList& arguments)
{
    QStringList args = arguments;
    QString error;
    // Both calls report into the same error text, which is checked once after them.
    const auto pdf = takeOption(args, QStringLiteral("--pdf"), error);
    const auto title = takeOption(args, QStringLiteral("--title"), error);
    if (!error.isEmpty())
        return usageError(kVerb, error);
    ParamFileArgs parsed;
    // A value here is an exit code to return at once; an empty optional means parsed is filled in.
    if (const auto exit = takeParamFileArgs(args, kVerb, 1, QStringLiteral("show wants one parameter file"), parsed))
        return *exit;
    const std::optional<ModelCode> model = parsed.model;
    const QString& path = parsed.files[0];
    // Only the text kind is refused without --model; for other files the model used below is the
    // one found in loaded.
    if (parameterFileKind(path) == ParamFileKind::Text && !model)
        return usageError(kVerb, QStringLiteral("reading a .cfg file needs --model"));
    if (pdf && pdf->isEmpty())
        return usageError(kVerb, QStringLiteral("--pdf needs a file name"));

    const auto loaded = readParameterFile(path, model, error);
    // With an empty error text the verb just returns ExitFailed and adds no message of its own.
    if (!loaded)
        return error.isEmpty() ? ExitFailed : operationFailed(error);
    // The window title the program would print with.
    const QString heading = title ? *title
                                  : QStringLiteral("Pelion %1 Flowmeter Interface - %2")
                                        .arg(modelName(loaded->model), QFileInfo(path).completeBaseName());
    if (pdf)
        return printParametersToPdf(*pdf, loaded->set, loaded->model, heading) ? ExitOk : ExitFailed;
    printOut(printoutText(pdfPrintoutLayout(loaded->set, loaded->model, heading)));
    return ExitOk;
}

const VerbRegistration reg({kVerb, QStringLiteral("show FILE [--model 3640|2930|2930+] [--pdf OUT.pdf] [--title TEXT]"),
                            QStringLiteral("print a parameter file's printout as text or into a PDF"), &runShow,
                            // the text printout is laid out with the PDF's font metrics
                            Draws::Always});

} // namespace
