// pelion plot DIR [--model M] --vars LIST [--right LIST] [--from T] [--to T]
//             [--size WxH] -o OUT.png|OUT.pdf [--title T]
//
// The chosen variables of a data set, loaded as the historical graph loads
// them (the same qualification, series names and axis rules), drawn by the
// Plotix control into a picture without a display. LIST is a comma-separated
// list of series names as the selection shows them ("Total Flow", "Flow-1",
// "VSND-3") or series codes; --vars go on the left axis, --right on the right.
#include "base/file_utils.h"
#include "cli/cli_common.h"
#include "cli/param_file_args.h"
#include "cli/verb_registry.h"
#include "datalog/data_set.h"
#include "datalog/time_stamp.h"
#include "graphs/dgraph_ctrl_window.h"
#include "graphs/historical_loader.h"
#include "params/param_file.h"
#include "platform/ole_date.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QWidget>
#include <algorithm>

namespace {

// Turns the command line into one picture in stages: options are taken off the argument list and
// checked, names become series codes, each code is tested against the data set, the graph control
// is loaded and its image is written. A series code holds both variable and axis, since adding
// kGraphVariables to a left-axis code gives the same variable on the right. Each stage returns
// early with a message. The output file is opened last, so a run refused earlier leaves an
// existing picture as it was.
const QString kVerb = QStringLiteral("plot");

// Series codes of a list: names or codes, on the left (group 0) or right axis.
bool parseList(const QString& list, int group, std::vector<int>& codes, QString& error)
{
    for (const QString& raw : list.split(QLatin1Char(','))) {
        const QString item = raw.trimmed();
        // Empty items are skipped, so "Flow-1,,Flow-2," gives two codes and "," gives none;
        // runPlot refuses an empty result.
        if (item.isEmpty())
            continue;
        int k = -1;
        // Names are tried before numbers. Under --right the code 5 becomes kGraphVariables + 5,
        // while kGraphVariables + 5 under --vars stays on the right axis.
        if (const auto named = GraphVariableByName(item)) {
            k = *named;
        } else if (const auto code = parseInteger(item, 0, kSeriesCodes - 1)) {
            k = int(*code);
        } else {
            error = QStringLiteral("unknown variable '%1' (use a name such as \"Total Flow\", \"Flow-1\" or a code 0-147)")
                        .arg(item);
            return false;
        }
        // A code of the other group keeps its own axis; a name takes this one.
        const int code = k >= kGraphVariables ? k : group * kGraphVariables + k;
        // Both lists fill the same vector, so a repeat is dropped across --vars and --right too.
        // One variable on both axes has two different codes and keeps both.
        if (std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.push_back(code);
    }
    return true;
}

// Text that does not parse and a time stamp that is not valid both give no value, which the caller
// reports as a usage error. The result counts days, with the time as the fraction: 14:05:09 is
// 50709 / 86400, about 0.587.
std::optional<double> parseTime(const QString& text)
{
    const auto when = ParseTimeStamp(text);
    if (!when || !when->isValid())
        return std::nullopt;
    return oleDateFromDateTime(*when);
}

bool writePicture(QWidget& graph, const QString& path, QString& error)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so each early
    // return below leaves the old picture in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write '%1': %2").arg(path, file.errorString());
        return false;
    }
    const bool pdf = path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
    if (pdf) {
        QPdfWriter writer(&file);
        writer.setResolution(96);
        // One graph pixel becomes one point (1/72 inch), but the writer paints at 96 dots per
        // inch. A 1200 pixel wide graph thus gets a page 1200 / 72 * 96 = 1600 device pixels wide,
        // and the image is stretched to fill it.
        writer.setPageSize(QPageSize(QSizeF(graph.width(), graph.height()), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(QStringLiteral("Datagraph"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            error = QStringLiteral("cannot write '%1'").arg(path);
            return false;
        }
        const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
        painter.drawImage(QRect(0, 0, page.width(), page.height()), graph.grab().toImage());
        // Ending the painter writes the closing part of the PDF, so it must happen before
        // commit().
        painter.end();
    } else {
        const QImage image = graph.grab().toImage();
        if (image.isNull() || !image.save(&file, "PNG")) {
            error = QStringLiteral("cannot write '%1'").arg(path);
            return false;
        }
    }
    if (!file.commit()) {
        error = QStringLiteral("cannot write '%1': %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Adds nothing to its base, so the base's own behaviour answers the loader where no window is
// there to do it.
class QuietView : public HistoricalLoadView {};

int runPlot(const QStringList& arguments)
{
    QStringList args = arguments;
    std::optional<ModelCode> chosen;
    if (const auto rc = takeModelOption(args, kVerb, chosen))
        return *rc;
    QString error;
    const auto vars = takeOption(args, QStringLiteral("--vars"), error);
    const auto right = takeOption(args, QStringLiteral("--right"), error);
    const auto from = takeOption(args, QStringLiteral("--from"), error);
    const auto to = takeOption(args, QStringLiteral("--to"), error);
    const auto size = takeOption(args, QStringLiteral("--size"), error);
    // --output is looked for only when -o is absent. If both are given, --output stays in args and
    // the count check below refuses the run.
    auto out = takeOption(args, QStringLiteral("-o"), error);
    if (!out)
        out = takeOption(args, QStringLiteral("--output"), error);
    const auto title = takeOption(args, QStringLiteral("--title"), error);
    if (!error.isEmpty())
        return usageError(kVerb, error);
    // A bare "--" is not counted as the folder, so "plot -- DIR" still leaves one argument.
    args.removeAll(QStringLiteral("--"));
    if (args.size() != 1)
        return usageError(kVerb, QStringLiteral("wrong number of arguments"));
    if (!vars && !right)
        return usageError(kVerb, QStringLiteral("--vars (or --right) names what to plot"));
    if (!out)
        return usageError(kVerb, QStringLiteral("-o names the picture to write"));
    if (!out->endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)
        && !out->endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return usageError(kVerb, QStringLiteral("the picture must be a .png or a .pdf file"));
    const ModelCode model = chosen.value_or(ModelCode::M2930);
    int width = 1200, height = 700;
    if (size) {
        // The split is case-sensitive and must give two parts: "1200x700" passes, "1200" and
        // "1200X700" do not.
        const QStringList wh = size->split(QLatin1Char('x'));
        const auto w = wh.size() == 2 ? parseInteger(wh[0], 200, 8000) : std::nullopt;
        const auto h = wh.size() == 2 ? parseInteger(wh[1], 150, 8000) : std::nullopt;
        if (!w || !h)
            return usageError(kVerb, QStringLiteral("--size wants WIDTHxHEIGHT, 200x150 to 8000x8000"));
        width = int(*w);
        height = int(*h);
    }
    HistoricalSpan span;
    if (from) {
        const auto t = parseTime(*from);
        if (!t)
            return usageError(kVerb, QStringLiteral("--from wants a time stamp such as \"03/15/2024 14:05:09\""));
        span.from = *t;
    }
    if (to) {
        const auto t = parseTime(*to);
        if (!t)
            return usageError(kVerb, QStringLiteral("--to wants a time stamp such as \"03/15/2024 14:05:09\""));
        span.to = *t;
    }
    std::vector<int> codes;
    // The left list is parsed first and a failure there skips the right one, so error holds the
    // message of the first bad item.
    if ((vars && !parseList(*vars, 0, codes, error)) || (right && !parseList(*right, 1, codes, error)))
        return operationFailed(QStringLiteral("pelion: ") + error);
    if (codes.empty())
        return usageError(kVerb, QStringLiteral("nothing to plot"));

    const QString folder = args[0];
    if (!QFileInfo(folder).isDir())
        return operationFailed(QStringLiteral("pelion: no data-set folder '%1'").arg(folder));
    const DataSetKind kind = DetectDataSetKind(folder);
    const int modelCode = int(model);
    // The window offers every variable to the 2930 and what the data set holds to the others.
    const AllowedWords allowed = modelCode == 2 ? kAllowEverything : QualifyDataSet(folder, kind);
    GraphSelection selection;
    for (int code : codes) {
        // The remainder strips the axis: k is the variable, which is what the data set is asked
        // for, while code keeps the axis for the name and the selection.
        const int k = code % kGraphVariables;
        const QString name = GraphSeriesName(code);
        // For a binary set the test is the same for each variable, any .bin file in the folder;
        // for other kinds the variable must have a source path of its own.
        const bool hasFile = kind == DataSetKind::Binary ? FileExists(folder + QStringLiteral("/*.bin"))
                                                         : !SeriesSourceOf(folder, kind, k).path.isEmpty();
        if (!allowed.allows(k) || !hasFile || !VariableShownFor(modelCode, k))
            return operationFailed(QStringLiteral("pelion: %1 holds no %2").arg(folder, name));
        selection.set(code, true);
    }

    // Declared before graph, which is created inside it, so that it is destroyed after it. It is
    // never shown; grab() renders the widget without that.
    QWidget canvas;
    canvas.resize(width, height);
    CDgraph_ctrl graph;
    if (!graph.Create(&canvas, QRect(0, 0, width, height)))
        return operationFailed(QStringLiteral("pelion: ") + graph.errorString());
    SetUpHistoricalGraph(graph);
    if (title)
        graph.SetGraphTitle(*title);
    std::vector<PlottedSeries> records;
    int added = 0;
    QuietView view;
    ShowHistoricalSelection(graph, selection, records, added, folder, kind, modelCode, view, span);
    // One unreadable series fails the whole run before the output file is opened, rather than
    // giving a picture that lacks a curve.
    for (const PlottedSeries& r : records)
        if (!r.loaded)
            return operationFailed(QStringLiteral("pelion: %1 of %2 could not be read").arg(GraphSeriesName(r.code), folder));
    if (!writePicture(*graph.widget(), *out, error))
        return operationFailed(QStringLiteral("pelion: ") + error);
    return ExitOk;
}

// kVerb must stay above this line, because statics of one file are initialised in the order they
// are defined. Draws::Always is needed since a QWidget cannot be built without a GUI application.
const VerbRegistration registration(
    {kVerb,
     QStringLiteral("plot DIR [--model M] --vars LIST [--right LIST] [--from T] [--to T] [--size WxH] "
                    "-o OUT.png|OUT.pdf [--title T]"),
     QStringLiteral("draw variables of a data set into a picture"), &runPlot, Draws::Always});

}  // namespace
