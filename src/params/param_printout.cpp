/*
 * Turns a parameter set into labelled text lines, groups them into blocks, and places the blocks
 * on pages. printoutBlocks reads the records and hands them to one builder per kind; the builders
 * format values through fmt and trimmed. layoutPrintout then works on the blocks and a geometry
 * alone, so it needs no printer, and printoutText flattens its pages to plain text. The one shared
 * state is the installed printer, which has to be set before printParameters can succeed.
 */
#include "params/param_printout.h"

#include "base/file_utils.h"
#include "params/text_param_file.h"
#include "base/ip_address.h"
#include "platform/host.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Null until setParameterPrinter installs one. Nothing here deletes it, so the caller must keep it
// alive while it is installed.
ParameterPrinter* g_printer = nullptr;

// A float put into a line. A value that is no number (NaN, infinite) shows
// as nothing, the way the printout shows a choice it does not know, and the
// line is not trimmed (trimming would make "= .0" of it).
struct Number {
    QString text;
    bool missing = false;
    operator QString() const { return text; }
};

// For a value that is not finite the conversion is cut out of the format: "Pipe Area = %.3f" gives
// "Pipe Area = ". The pattern knows only f conversions, so formats passed with a double must use
// f.
Number fmt(const char* format, double v)
{
    if (std::isfinite(v))
        return {QString::asprintf(format, v), false};
    static const QRegularExpression conversion(QStringLiteral("%[-+ #0]*[0-9]*(\\.[0-9]+)?f"));
    return {QString::fromLatin1(format).replace(conversion, QString()), true};
}
QString fmt(const char* format, int v) { return QString::asprintf(format, v); }
QString trimmed(const Number& line) { return line.missing ? line.text : TrimmedNumberText(line.text); }
QString trimmed(const QString& line) { return TrimmedNumberText(line); }

QString layerLine(const char* what, int layer, float v)
{
    // The number ends the line, so trimming it alone trims the line.
    return QStringLiteral("Layer %1 %2 = ").arg(layer).arg(QLatin1String(what)) + trimmed(fmt("%.3f", double(v)));
}

// Yes only for 1; a stored 2 prints No, unlike the flags that are tested against 0.
const char* yesNo(int32_t v) { return v == 1 ? "Yes" : "No"; }
const char* onOff1(int32_t v) { return v == 1 ? "On" : "Off"; }      // on only for 1
const char* offOn0(int32_t v) { return v == 0 ? "Off" : "On"; }      // off only for 0

QString withText(const char* label, const QString& text) { return QString::fromLatin1(label) + text; }

PrintBlock systemBlock(const ParameterSet& set, bool is3640, bool plus)
{
    const SystemParams s = set.system();
    const MeterInfo info = set.info();
    QStringList l;
    l << "[System]";
    l << trimmed(fmt("Flow Scaling = %.3f", double(s.FlowScaling)));
    l << trimmed(fmt("Volume Scaling = %.3f", double(s.VolScaling)));
    // system() truncates the 3640's stored float rate to an integer, so the stored value is read
    // directly: 2.6 prints as 3 here, where system() would give 2.
    l << (is3640 ? trimmed(fmt("Repetition Rate = %.0f", double(set.storedRepRate())))
                 : trimmed(fmt("Repetition Rate = %d", s.RepRate)));
    l << trimmed(fmt("System Clock = %.0f", double(s.SysClock)));
    // Exact comparison works because 1, 0.5 and 0.25 have exact float forms. Any other scale
    // leaves the text after the label empty, and the name for 0.25 depends on the family.
    const char* scale = s.AnalogOutScale == 1.0f    ? "3640 Non-isolated"
                        : s.AnalogOutScale == 0.5f  ? "3640 Isolated"
                        : s.AnalogOutScale == 0.25f ? (is3640 ? "3640+" : "2930")
                                                    : "";
    l << withText("Analog Out Scale = ", QString::fromLatin1(scale));
    l << fmt("Number of Accumulates = %d", s.NumAccum);
    l << withText("Flow Units = ", s.EnglishMetric == 0 ? "English" : "Metric");
    l << withText(is3640 ? "Serial Stream Enabled = " : "Datalog Enabled = ", s.DataLogEn == 0 ? "No" : "Yes");
    l << withText("Auto Store = ", onOff1(s.AutoStore));
    l << withText("Meter Type = ", s.PipeOC == 0 ? "Pipe" : "Compound");
    l << fmt("Flow Averaging Period = %d Minutes", s.FlowAvgPeriod);
    l << fmt("DisplayUnits = %d", s.DisplayUnits);
    l << withText("DetectionMethod = ", s.DetectionMethod == 0   ? "Automatic"
                                        : s.DetectionMethod == 1 ? "1st Negative"
                                                                 : "Envelope");
    if (is3640) {
        l << fmt("Firmware = %.0f", double(info.Firmware));
        l << withText("FlowmeterID =", FlowMeterIdText(set));
    } else {
        static const char* const modes[] = {"Non-IS Pulse", "IS Pulse", "Non-IS Burst", "IS Burst"};
        // ISMode is range-checked before it indexes modes; outside 0 to 3 the text after the label
        // stays empty.
        const bool known = info.ISMode >= 0 && info.ISMode <= 3;
        l << withText("IS/Non-IS/Burst = ", known ? modes[info.ISMode] : "");
        l << fmt("Host ID = %d", info.HostID);
        l << withText("IP Address =", ipAddressText(info.IPAddress));
        l << withText("Subnet Mask =", ipAddressText(info.SubnetMask));
        l << withText("Default Gateway =", ipAddressText(info.DefaultGateway));
        l << trimmed(fmt("Firmware = %f", double(info.Firmware)));
        l << withText("Meter is ", plus ? "2930+" : "Standard 2930");
    }
    return {l, 0, true};
}

// Gives 37 lines: the heading, 13 values, 16 layer lines and 7 settings. The caller's fit is 37
// for a 2930 and 40 for a 3640, so a line added here calls for a change there too.
PrintBlock sectionBlock(const SectionParams& s, int number, int fit)
{
    QStringList l;
    l << fmt("[Section-%d]", number);
    l << trimmed(fmt("Pipe Area = %.3f", double(s.PipeArea)));
    l << trimmed(fmt("Bottom Friction Coefficient = %f", double(s.BottomFrict)));
    l << trimmed(fmt("Minimum Path Submersion = %.3f", double(s.MinSubmersion)));
    l << trimmed(fmt("Top Weight = %.3f", double(s.TopWeight)));
    l << trimmed(fmt("Low Flow Cutoff = %.3f", double(s.LowFlowCutoff)));
    l << trimmed(fmt("Temperature Correction = %.3f", double(s.TempCorrection)));
    l << trimmed(fmt("Manning Roughness = %f", double(s.Manning_n)));
    l << trimmed(fmt("Manning Slope = %f", double(s.ManningSlope)));
    l << trimmed(fmt("Maximum Allowed Level for Manning = %.3f", double(s.ManningMax)));
    l << trimmed(fmt("Manual Level Value = %.3f", double(s.LevelManualVal)));
    l << trimmed(fmt("Surcharge Level = %.3f", double(s.SurchargeLevel)));
    l << trimmed(fmt("Low Level Cutoff = %.3f", double(s.LevelLow)));
    l << trimmed(fmt("Section Volume = %.0f", double(s.SectionVolume)));
    // All layers are printed, whatever the Layers count below says.
    for (int k = 0; k < LayerCount; ++k)
        l << layerLine("Width", k + 1, s.LayerWidth[k]);
    for (int k = 0; k < LayerCount; ++k)
        l << layerLine("Elevation", k + 1, s.LayerElevation[k]);
    l << fmt("Path Enable = %d", s.PathEnable);
    l << fmt("Level Enable = %d", s.LevelEnable);
    l << fmt("Minimum Good Paths = %d", s.MinGoodPaths);
    l << withText("Surcharged Integration = ", s.TrapPipeIntegration == 0 ? "Trapezoidal" : "Pipe");
    // The two switches read odd values differently: a 2 shows as Off for the learn mode and as On
    // for the manual level.
    l << withText("Path Learn Mode = ", onOff1(s.LearnPathChk));
    l << withText("Manual Level = ", offOn0(s.LevelManual));
    l << fmt("Number of Layers = %d", s.Layers);
    return {l, fit, true};
}

PrintBlock pathBlock(const PathParams& p, int number, bool is3640)
{
    QStringList l;
    l << fmt("[Path-%d]", number);
    l << trimmed(fmt("Angle = %.3f", double(p.Angle)));
    l << trimmed(fmt("Length = %.3f", double(p.Length)));
    l << trimmed(fmt("Weight = %f", double(p.Weight)));
    l << trimmed(fmt("Elevation = %.3f", double(p.Elevation)));
    // The 3640 holds the delay in seconds, so its default 2.8e-6 is scaled to 2.8. The 2930 holds
    // microseconds already, and its number is trimmed before the unit is appended.
    if (is3640)
        l << trimmed(fmt("Signal Delay = %f microseconds", double(p.SigDelay) * 1000000.0));
    else
        l << QStringLiteral("Signal Delay = %1 microseconds").arg(trimmed(fmt("%f", double(p.SigDelay))));
    // Freq is divided by 1000 and rounded to a whole number: the default 1000 prints as 1 KHz.
    l << fmt("Transducer Frequency = %.0f KHz", double(p.Freq) / 1000.0);
    l << trimmed(fmt("Maximum Allowable Velocity = %.3f", double(p.MaxVelocity)));
    l << trimmed(fmt("Maximum Allowable Velocity Change = %.3f", double(p.MaxVelocityChange)));
    l << fmt("Maximum Bad Measurements before Failure = %d", p.MaxBadMeasures);
    return {l, 10, true};
}

// Nine lines; the caller asks for 9, or for 11 on a 2930+, which moves to a new page a little
// sooner.
PrintBlock outputBlock(const OutputParams& o, int number, int fit)
{
    QStringList l;
    l << fmt("[Output-%d]", number);
    l << trimmed(fmt("Value at 4mA = %.3f", double(o.MA4)));
    l << trimmed(fmt("Value at 20mA = %.3f", double(o.MA20)));
    l << trimmed(fmt("Manual Output Value = %.3f", double(o.ManualOutputValue)));
    l << fmt("Variable = %d", o.Variable);
    l << withText("Manual Output Enable = ", offOn0(o.ManualOutputEnable));
    l << fmt("Error Action = %d", o.OutErr);
    l << fmt("Section = %d", o.Section);
    l << fmt("Hold On Error = %d", o.HoldOnError);
    return {l, fit, true};
}

PrintBlock levelBlock(const LevelParams& v, int number)
{
    QStringList l;
    l << fmt("[Level-%d]", number);
    l << trimmed(fmt("Value at 4mA = %.3f", double(v.MA4)));
    l << trimmed(fmt("Value at 20mA = %.3f", double(v.MA20)));
    l << trimmed(fmt("Resistor = %.2f", double(v.Resistor)));
    l << fmt("Input will be failed below = %.3f", double(v.Min_mA));
    return {l, 5, true};
}

PrintBlock relayBlock(const RelayParams& r, int number)
{
    QStringList l;
    l << fmt("[Relay-%d]", number);
    l << trimmed(fmt("Threshold = %.3f", double(r.Threshold)));
    l << fmt("Type = %d", r.Type);
    l << fmt("Section = %d", r.Section);
    l << fmt("Delay = %d", r.Delay);
    l << withText("Polarity = ", r.Polarity == 0 ? "Positive" : "Negative");
    return {l, 6, true};
}

// The heading, ten lines up to the main log's section variables and eight for the temporary log
// make up the fit of 19.
PrintBlock datalogBlock(const DatalogParams& d)
{
    QStringList l;
    l << "[Datalogging]";
    l << withText("File Type = ", d.TempMain == 0 ? "Temporary" : "Main");
    l << withText("Log Parameters = ", yesNo(d.LogParameters));
    l << withText("Main: Stop Logging when full = ", yesNo(d.TMainCircularStop));
    l << withText("Main: Log Status = ", yesNo(d.MainLogStatus));
    l << fmt("Main: Seconds = %d", d.MainSecond);
    l << fmt("Main: Minutes = %d", d.MainMinute);
    l << fmt("Main: Hours = %d", d.MainHour);
    l << fmt("Main: Number of logged variables = %d", d.MainNumParameters);
    l << fmt("Main: Path variables to log = %d", d.MainParameterEnable);
    l << fmt("Main: Section variables to log = %d", d.MainSectionEnable);
    l << withText("Temp: Stop Logging when full = ", yesNo(d.TempCircularStop));
    l << withText("Temp: Log Status = ", yesNo(d.TempLogStatus));
    l << fmt("Temp: Seconds = %d", d.TempSecond);
    l << fmt("Temp: Minutes = %d", d.TempMinute);
    l << fmt("Temp: Hours = %d", d.TempHour);
    l << fmt("Temp: Number of logged variables = %d", d.TempNumParameters);
    l << fmt("Temp: Path variables to log = %d", d.TempParameterEnable);
    l << fmt("Temp: Section variables to log = %d", d.TempSectionEnable);
    return {l, 19, true};
}

// Within a group an empty line separates the blocks, none follows the last.
void endGroup(QList<PrintBlock>& blocks, qsizetype groupStart)
{
    // Without the size check an empty group would clear the flag of the block before it, such as
    // the system block when no section is printed.
    if (blocks.size() > groupStart)
        blocks.last().blankAfter = false;
}

} // namespace

// The set's family picks the line variants; the model only tells the 2930+ apart. Sections go
// before paths because the masks they collect decide which paths follow.
QList<PrintBlock> printoutBlocks(const ParameterSet& set, ModelCode model)
{
    const bool is3640 = set.family() == Family::F3640;
    const FamilyCounts c = set.counts();
    QList<PrintBlock> blocks;
    blocks << systemBlock(set, is3640, model == ModelCode::M2930Plus);

    qsizetype start = blocks.size();
    const int sectionCount = set.info().SectionCount;
    int32_t printedPaths = 0;
    for (int k = 1; k <= c.sections; ++k) {
        const SectionParams s = set.record<SectionParams>(k - 1);
        // The first SectionCount sections are printed even with no path enabled. The one right
        // after them is tested: with a count of 2, section 3 ends the loop if its PathEnable is 0.
        if (k - 1 == sectionCount && s.PathEnable == 0)
            break;
        printedPaths |= s.PathEnable;
        blocks << sectionBlock(s, k, is3640 ? 40 : 37);
    }
    endGroup(blocks, start);

    start = blocks.size();
    // Only paths used by a printed section appear, under their own numbers, so gaps are possible.
    for (int p = 0; p < PathCount; ++p)
        if (pathInMask(printedPaths, p))
            blocks << pathBlock(set.record<PathParams>(p), p + 1, is3640);
    endGroup(blocks, start);

    start = blocks.size();
    for (int o = 0; o < c.outputs; ++o)
        blocks << outputBlock(set.record<OutputParams>(o), o + 1, model == ModelCode::M2930Plus ? 11 : 9);
    endGroup(blocks, start);

    start = blocks.size();
    for (int v = 0; v < c.levels; ++v)
        blocks << levelBlock(set.record<LevelParams>(v), v + 1);
    endGroup(blocks, start);

    start = blocks.size();
    for (int r = 0; r < c.relays; ++r)
        blocks << relayBlock(set.record<RelayParams>(r), r + 1);
    endGroup(blocks, start);

    if (is3640) {
        blocks << datalogBlock(set.record<DatalogParams>());
        blocks.last().blankAfter = false;
    }
    return blocks;
}

// Places lines from the top down. y is the top of the next line, and the page being filled is the
// last one in the list; the lambdas below keep the two in step.
PrintLayout layoutPrintout(const QList<PrintBlock>& blocks, const QString& title, const PrintGeometry& g)
{
    PrintLayout out;
    const int h = g.lineHeight;
    // Integer arithmetic: a line height of 20 gives an advance of 22 and a top margin of at least
    // 50.
    out.lineAdvance = h * 110 / 100;
    out.leftMargin = std::max(g.offsetLeft, 2 * g.ayWidth);
    out.topMargin = std::max(g.offsetTop, h * 25 / 10);
    out.printableWidth = g.pageWidth - 2 * out.leftMargin;
    out.printableHeight = g.pageHeight - 2 * out.topMargin;

    int y = out.topMargin;
    // One page exists from the start, so draw can rely on pages.last().
    out.pages.append(QList<PrintedLine>());
    auto newPage = [&] {
        out.pages.append(QList<PrintedLine>());
        y = out.topMargin;
    };
    // The break happens right after a line: with a height of 20 and a limit of 900, y 880 stays
    // and 881 moves on. The new page may therefore remain empty, which the end of the function
    // handles.
    auto advance = [&] {
        y += out.lineAdvance;
        if (y + h > out.printableHeight)
            newPage();
    };
    // An empty text is stored as a line too, so it takes up space and makes a page count as used.
    // Longer texts are cut, not wrapped.
    auto draw = [&](const QString& text) {
        out.pages.last().append({out.leftMargin, y, text.left(PrintLineMaxChars)});
        advance();
    };

    draw(title);
    draw(QString());
    for (const PrintBlock& b : blocks) {
        // The need is counted in plain line heights, not advances: 37 lines of height 20 ask for
        // 740. The page must already hold a line, or a tall block at its top would leave an empty
        // page behind.
        if (b.fitLines > 0 && y + b.fitLines * h > out.printableHeight && !out.pages.last().isEmpty())
            newPage();
        for (const QString& line : b.lines)
            draw(line);
        if (b.blankAfter)
            draw(QString());
    }
    // A break after the very last line leaves an empty page behind.
    if (out.pages.size() > 1 && out.pages.last().isEmpty())
        out.pages.removeLast();
    return out;
}

// Positions and margins are dropped, and blank lines come out as bare newlines. A single page
// yields no form feed.
QString printoutText(const PrintLayout& layout)
{
    QString text;
    for (qsizetype p = 0; p < layout.pages.size(); ++p) {
        if (p > 0)
            text += QStringLiteral("\f\n");
        for (const PrintedLine& line : layout.pages[p])
            text += line.text + QLatin1Char('\n');
    }
    return text;
}

void setParameterPrinter(ParameterPrinter* printer) { g_printer = printer; }

bool printParameters(const ParameterSet& set, ModelCode model, const QString& title)
{
    if (!g_printer) {
        host().message(QStringLiteral("Not able to connect to printer"));
        return false;
    }
    return g_printer->print(set, model, title);
}
