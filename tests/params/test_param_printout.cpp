/*
 * Checks the printout in its two stages. printoutBlocks turns a parameter set into blocks of text
 * lines, each with the room it needs and whether an empty line follows; layoutPrintout then places
 * those lines on pages of a given geometry. The first tests look at the text and grouping of real
 * sets, the later ones feed made-up blocks to a small page so that positions can be worked out by
 * hand. The last test prints with no printer installed.
 */
#include "params/param_printout.h"

#include "common/scripted_host.h"

#include <gtest/gtest.h>

namespace {

QStringList allLines(const QList<PrintBlock>& blocks)
{
    QStringList out;
    for (const PrintBlock& b : blocks)
        out << b.lines;
    return out;
}

// Takes the first line of each block as its header, so a block must have at least one line.
QStringList headersOf(const QList<PrintBlock>& blocks)
{
    QStringList out;
    for (const PrintBlock& b : blocks)
        out << b.lines.first();
    return out;
}

// A page of 1000 units, lines 10 high (advance 11), top margin 25.
PrintGeometry smallPage(int height = 1000)
{
    // The offsets of 5 are smaller than the minimum margins, so the minimums decide: 2 * 12 = 24
    // on the left and 2.5 * 10 = 25 at the top.
    PrintGeometry g;
    g.pageWidth = 800;
    g.pageHeight = height;
    g.offsetLeft = 5;
    g.offsetTop = 5;
    g.lineHeight = 10;
    g.ayWidth = 12;
    return g;
}

// fit is how many line heights must be left on the page when the block starts; 0 asks for none, so
// the block may be split anywhere.
PrintBlock block(int lines, int fit, bool blank = false)
{
    PrintBlock b;
    for (int i = 0; i < lines; ++i)
        b.lines << QStringLiteral("line %1").arg(i);
    b.fitLines = fit;
    b.blankAfter = blank;
    return b;
}

} // namespace

TEST(ParamPrintout, NumbersAreTrimmedWhereMarked)
{
    struct Case { float flowScaling; const char* line; };
    // Trailing zeros are dropped but one decimal is kept, so 2.0 does not become 2.
    for (const Case& c : {Case{1.5f, "Flow Scaling = 1.5"}, Case{2.0f, "Flow Scaling = 2.0"},
                          Case{0.125f, "Flow Scaling = 0.125"}, Case{100.0f, "Flow Scaling = 100.0"}}) {
        ParameterSet set(Family::F3640);
        SystemParams s = set.system();
        s.FlowScaling = c.flowScaling;
        set.setSystem(s);
        EXPECT_TRUE(allLines(printoutBlocks(set, ModelCode::M3640)).contains(c.line)) << c.line;
    }
    const QStringList a = allLines(printoutBlocks(ParameterSet(Family::F3640), ModelCode::M3640));
    // contains matches whole lines, so spaces and the number of decimals count. Not every number
    // is trimmed: the signal delay of the 3640 keeps six decimals, while the 2930 below prints
    // 6.0.
    for (const char* line : {"Repetition Rate = 2.0", "System Clock = 10.0", "Analog Out Scale = 3640+",
                             "Serial Stream Enabled = No", "Firmware = 82712000", "FlowmeterID =          ",
                             "Pipe Area = 3.142", "Bottom Friction Coefficient = 0.8", "Section Volume = 0.0",
                             "Layer 8 Elevation = 8.0", "Path Enable = 255", "Surcharged Integration = Pipe",
                             "Signal Delay = 2.800000 microseconds", "Transducer Frequency = 1 KHz",
                             "Weight = 0.5", "Maximum Bad Measurements before Failure = 10",
                             "Input will be failed below = 3.900", "Resistor = 100.0", "Polarity = Positive",
                             "Main: Log Status = Yes", "Log Parameters = No", "Temp: Section variables to log = 1"})
        EXPECT_TRUE(a.contains(line)) << line;

    ParameterSet b(Family::F2930);
    MeterInfo info = b.info();
    info.ISMode = 3;
    // The highest byte is printed first: 0x0A, 0x00, 0x00, 0x01 gives 10.0.0.1.
    info.IPAddress = 0x0A000001;
    b.setInfo(info);
    const QStringList l = allLines(printoutBlocks(b, ModelCode::M2930Plus));
    for (const char* line : {"Repetition Rate = 1.0", "Analog Out Scale = 2930", "Datalog Enabled = No",
                             "IS/Non-IS/Burst = IS Burst", "Host ID = 1", "IP Address =10.0.0.1",
                             "Subnet Mask =255.255.255.0", "Firmware = 0.0", "Meter is 2930+",
                             "Signal Delay = 6.0 microseconds"})
        EXPECT_TRUE(l.contains(line)) << line;
    EXPECT_FALSE(l.contains("[Datalogging]"));
    EXPECT_FALSE(l.join('\n').contains("FlowmeterID"));
    EXPECT_TRUE(allLines(printoutBlocks(ParameterSet(Family::F2930), ModelCode::M2930)).contains("Meter is Standard 2930"));
}

TEST(ParamPrintout, GroupsAndTheSectionStopRule)
{
    ParameterSet set(Family::F3640);
    SectionParams s1 = set.record<SectionParams>(0);
    // Bit n stands for path n + 1: 0x5 enables paths 1 and 3, and 0x200 below enables path 10.
    s1.PathEnable = 0x5;
    set.put(0, s1);
    SectionParams s3 = set.record<SectionParams>(2);
    s3.PathEnable = 0x200;
    set.put(2, s3);
    DeriveMeterInfo(set);
    ASSERT_EQ(set.info().SectionCount, 2);
    // The listing stops only before a section k with k - 1 == SectionCount and no paths:
    // with SectionCount 2, section 3 has paths, so all four are listed.
    QStringList heads = headersOf(printoutBlocks(set, ModelCode::M3640));
    EXPECT_EQ(heads.mid(0, 9), (QStringList{"[System]", "[Section-1]", "[Section-2]", "[Section-3]", "[Section-4]",
                                            "[Path-1]", "[Path-3]", "[Path-10]", "[Output-1]"}));

    // With the count forced to 1, section 2 meets the stop rule (2 - 1 == 1 and no paths). The
    // listing ends there, so section 3 is not reached and its path 10 is not printed either.
    // DeriveMeterInfo must not run again here, as it would set the count back to 2.
    MeterInfo info = set.info();
    info.SectionCount = 1;
    set.setInfo(info);
    const QList<PrintBlock> blocks = printoutBlocks(set, ModelCode::M3640);
    heads = headersOf(blocks);
    EXPECT_EQ(heads.mid(0, 5), (QStringList{"[System]", "[Section-1]", "[Path-1]", "[Path-3]", "[Output-1]"}));
    // One system, one section, two paths, eight outputs, four level inputs, sixteen relays and one
    // datalogging block.
    EXPECT_EQ(heads.count(), 1 + 1 + 2 + 8 + 4 + 16 + 1);
    EXPECT_EQ(heads.last(), "[Datalogging]");

    // Blocks of a group are separated by one empty line; the group's last is not.
    for (const PrintBlock& b : blocks) {
        const bool lastOfGroup = b.lines.first() == "[Section-1]" || b.lines.first() == "[Path-3]" ||
                                 b.lines.first() == "[Output-8]" || b.lines.first() == "[Level-4]" ||
                                 b.lines.first() == "[Relay-16]" || b.lines.first() == "[Datalogging]";
        // [System] is not among the last blocks above, so it must be followed by an empty line
        // too.
        EXPECT_EQ(b.blankAfter, !lastOfGroup) << b.lines.first().toStdString();
    }
    EXPECT_EQ(blocks[1].fitLines, 40);
    EXPECT_EQ(blocks[2].fitLines, 10);
    EXPECT_EQ(blocks[0].fitLines, 0);
    EXPECT_EQ(blocks.last().lines.size(), 19);

    const QList<PrintBlock> b = printoutBlocks(ParameterSet(Family::F2930), ModelCode::M2930Plus);
    EXPECT_EQ(b[1].fitLines, 37);
    EXPECT_EQ(headersOf(b).filter("[Level-").size(), 8);
    // A 2930 has no datalogging block, so the 16 relays end the list with the 8 level inputs
    // before them; this index is the last output.
    EXPECT_EQ(b[b.size() - 1 - 16 - 8].fitLines, 11);   // outputs of a 2930+ need 11 lines
}

TEST(ParamPrintout, PageGeometryAndFitRule)
{
    // Margins: at least twice the width of "Ay" and 2.5 line heights.
    PrintLayout l = layoutPrintout({}, "T", smallPage());
    EXPECT_EQ(l.leftMargin, 24);
    EXPECT_EQ(l.topMargin, 25);
    EXPECT_EQ(l.lineAdvance, 11);
    EXPECT_EQ(l.printableHeight, 950);
    EXPECT_EQ(l.printableWidth, 752);
    PrintGeometry big = smallPage();
    big.offsetLeft = 100;
    big.offsetTop = 60;
    l = layoutPrintout({}, "T", big);
    EXPECT_EQ(l.leftMargin, 100);
    EXPECT_EQ(l.topMargin, 60);

    // Title at the top margin, then two advances: the first block starts at 25 + 22.
    // A block with fit n breaks when y + n*h exceeds the printable height (950).
    // Block lines 40/45 fit (y + 400 = 887/942), 46/47 do not (953/964).
    for (int lines : {40, 45, 46, 47}) {
        const int y = 47 + 11 * lines;
        const bool expectBreak = y + 400 > 950;
        const PrintLayout out = layoutPrintout({block(lines, 0), block(3, 40)}, "T", smallPage());
        SCOPED_TRACE(lines);
        ASSERT_GE(out.pages.size(), 1);
        // The fitted block's first line is either right after the first block or at the top of page 2.
        const PrintedLine& first = expectBreak ? out.pages[1].first() : out.pages[0][2 + lines];
        // On page 1 the title and its empty line take indexes 0 and 1, hence the 2 + lines above.
        EXPECT_EQ(first.text, "line 0");
        EXPECT_EQ(first.y, expectBreak ? 25 : y);
        EXPECT_EQ(out.pages.size(), expectBreak ? 2 : 1);
    }
}

TEST(ParamPrintout, LineAdvanceBreaksPagesAndCutsLongLines)
{
    // 950 printable: lines at 25, 36, ..., a line whose top + 10 exceeds 950 starts the next page.
    const PrintLayout out = layoutPrintout({block(200, 0)}, QString(200, 'x'), smallPage());
    ASSERT_GE(out.pages.size(), 3);
    EXPECT_EQ(out.pages[0][0].text.size(), PrintLineMaxChars);
    for (const auto& page : out.pages) {
        EXPECT_EQ(page.first().y, 25);
        for (const PrintedLine& line : page) {
            EXPECT_LE(line.y + 10, 950);
            EXPECT_EQ(line.x, 24);
        }
    }
    const int perPage = int(out.pages[0].size());
    // 915 / 11 gives 83 steps and so 84 lines. The last top is 25 + 83 * 11 = 938; the next, 949,
    // would end at 959.
    EXPECT_EQ(perPage, (940 - 25) / 11 + 1);   // the last top y with y + 10 <= 950
    int total = 0;
    for (const auto& page : out.pages)
        total += int(page.size());
    EXPECT_EQ(total, 202);   // title, its empty line, 200 lines; no empty page at the end

    const QString text = printoutText(out);
    // The form feed stands between pages and not after the last one.
    EXPECT_EQ(text.count("\f\n"), out.pages.size() - 1);
    EXPECT_TRUE(text.startsWith(QString(119, 'x') + "\n\nline 0\n"));
}

TEST(ParamPrintout, WithoutAPrinterTheOperatorIsTold)
{
    ScriptedHost host;
    setParameterPrinter(nullptr);
    EXPECT_FALSE(printParameters(ParameterSet(Family::F3640), ModelCode::M3640, "Title"));
    EXPECT_EQ(host.messages(), QStringList{"Not able to connect to printer"});
}
