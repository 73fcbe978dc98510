// The viewer's numbers, files and panes without a window: sample period and
// window per clock and zoom, volts, the grid step, the read-out texts, the
// save format read back, the single-column .dat, files that are refused,
// and what a sweep or an opened file does to the panes.
#include "common/test_env.h"
#include "live/scope_pane.h"
#include "live/scope_trace.h"
#include "params/live_data.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <cmath>
#include <sys/stat.h>

namespace {

// The bytes land in a fresh "trace" directory. The local QFile closes when the function returns,
// which flushes them before the caller opens the path. A failed open is recorded as a test
// failure, but the path is still returned.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = testenv::freshDir(QStringLiteral("trace")) + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// The waveform array holds the forward samples in its first half and the reverse samples in its
// second. The reverse ramp mirrors the forward one, so the two ADC values at an index add up to
// 255. Index 51 gives 51 and 204, that is 1 V and 4 V, and a mix-up of the halves shows at once.
ScopeTrace sampleTrace()
{
    std::array<float, kScopeWaveformValues> adc{};
    for (int i = 0; i < kScopeSamples; ++i) {
        adc[size_t(i)] = float(i % 256);
        adc[size_t(kScopeSamples + i)] = float(255 - i % 256);
    }
    // Zoom 1 at 10 MHz gives 0.1 us per sample, so 500 samples span 50 us. The mean of 4369 and
    // 4381 us is 4375, which puts the window at about 4350 to 4400 us.
    const double p = ScopeSamplePeriodUs(1, 10.0f);
    ScopeTrace t = ScopeSweepTrace(adc, p, ScopeSweepWindow(p, 4369e-6f, 4381e-6f));
    // The order of these ten values is also their order in the first line of a saved file, which
    // the save test compares as text. They are all different, so a swapped pair cannot pass.
    t.readouts = {1.234, 4801.5, 11.2, 101.3, 31.4, 4369.1, 4381.2, 12.3, 4370.4, 4382.5};
    t.hasReadouts = true;
    return t;
}

// Non-white pixels of the plot area's column x of a pane image.
int inkInColumn(const QImage& image, const QRect& plot, int x)
{
    int ink = 0;
    // The first and last rows are skipped so that the plot's border is not counted. The limit of
    // 100 leaves out the viewer's grid, whose 0xC0 grey is 192.
    for (int y = plot.top() + 1; y < plot.bottom(); ++y)
        ink += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    return ink;
}

// The viewer's two panes at a size of their own.
struct ViewerPanes {
    // Both panes get the same size after their set-up, because the picture test relies on it when
    // it works out where the reverse pane begins.
    ViewerPanes()
    {
        SetUpViewerPane(forward, QStringLiteral("Forward"));
        SetUpViewerPane(reverse, QStringLiteral("Reverse"));
        forward.resize({600, 240});
        reverse.resize({600, 240});
    }
    ScopePane forward, reverse;
};

// The period is the zoom divided by the clock in MHz, and the window is 500 periods long. Zoom 2
// at 5 MHz gives 2 / 5 = 0.4 us and 500 * 0.4 = 200 us. A clock of zero or below counts as 10 MHz,
// as the 0 and -3 rows show.
TEST(ScopeNumbers, SamplePeriodAndWindowFollowClockAndZoom)
{
    struct Case {
        float clock;
        int zoom;
        double period, span;
    };
    // The meters keep the clock in MHz, files may give hertz; 0 is 10 MHz.
    const Case cases[] = {
        {10000000.0f, 1, 0.1, 50}, {10000000.0f, 4, 0.4, 200}, {10.0f, 1, 0.1, 50}, {0.0f, 1, 0.1, 50},
        {5000000.0f, 2, 0.4, 200}, {5.0f, 8, 1.6, 800},        {-3.0f, 1, 0.1, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock << " zoom " << c.zoom);
        const double p = ScopeSamplePeriodUs(c.zoom, c.clock);
        EXPECT_NEAR(p, c.period, 1e-12);
        // Travel times go in as seconds and the window comes out in microseconds. 100 and 110 us
        // therefore have to centre it on 105, whatever its span.
        const ScopeWindow w = ScopeSweepWindow(p, 100e-6f, 110e-6f);
        EXPECT_NEAR(w.end - w.start, c.span, 1e-9);
        EXPECT_NEAR((w.start + w.end) / 2, 105.0, 1e-4);   // centred on the mean travel time
    }
    // Travel times the meter did not report put the window at 0.
    const ScopeWindow none = ScopeSweepWindow(0.1, NoValue, NoValue);
    EXPECT_EQ(none.start, 0.0);
    EXPECT_NEAR(none.end, 50.0, 1e-9);
    // One travel time that is not a number is enough to put the start at 0, even though the other
    // one is usable.
    EXPECT_EQ(ScopeSweepWindow(0.1, std::nanf(""), 1e-4f).start, 0.0);
}

// The ADC range 0 to 255 maps linearly to 0 to 5 V, so 51, a fifth of the range, is exactly 1 V.
// The sample trace carries 255 and 51 at known indexes, which checks the same scaling through a
// whole sweep.
TEST(ScopeNumbers, VoltsSamplesAndReadoutTexts)
{
    EXPECT_DOUBLE_EQ(ScopeAdcVolts(255), 5.0);
    EXPECT_DOUBLE_EQ(ScopeAdcVolts(51), 1.0);
    const ScopeTrace t = sampleTrace();
    // Sample 0 sits on the window's start and each later one a period further on. The last sample
    // is therefore one period short of the window's end.
    EXPECT_NEAR(t.times[0], t.window.start, 1e-9);
    EXPECT_NEAR(t.times[499] - t.times[498], 0.1, 1e-9);
    EXPECT_DOUBLE_EQ(t.forward[255], 5.0);
    // Reverse sample 0 comes from element 500 of the waveform array, where the mirrored ramp
    // starts at 255.
    EXPECT_DOUBLE_EQ(t.reverse[0], 5.0);
    EXPECT_DOUBLE_EQ(t.forward[51], 1.0);
    // Six of the ten read-outs get a text. 4801.5, 31.4, 4370.4 and 4382.5 are kept in the trace
    // and its file but do not appear here.
    EXPECT_EQ(ScopeReadoutTexts(t.readouts),
              (QStringList{"Velocity: 1.234", "Gain dB: 11.2", "Gain %: 101.3", "FwdT: 4369.1 us", "RevT: 4381.2 us",
                           "DeltaT: 12.3 ns"}));
}

TEST(ScopeNumbers, GridStepDivisionsAndEnds)
{
    // The width is in pixels, and a division needs 20 of them: 380 pixels give 19 divisions and 19
    // pixels give none. The raw step, range over divisions, is rounded up to a round number. 50 /
    // 30 = 1.67 becomes 2 and 200 / 19 = 10.5 becomes 20, while a raw 5 stays 5.
    struct Case {
        double min, max;
        int width;
        double step, lo, hi;
    };
    const Case cases[] = {
        {0, 50, 600, 2, 0, 50},                 // 30 divisions, raw 1.67
        {4345.3, 4395.3, 600, 2, 4346, 4394},   // ends move inwards to the step
        {0, 50, 200, 5, 0, 50},                 // 10 divisions, raw 5
        {0, 200, 380, 20, 0, 200},              // 19 divisions, raw 10.5
        {-12.5, 12.5, 100, 5, -10, 10},
        {0.5, 1.4, 20, 1, 0.5, 1.4},            // nothing would be left: the ends stay
        {0, 50, 19, 0, 0, 50},                  // no division fits: no grid
        {3, 3, 600, 0, 3, 3},                   // an empty range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " over " << c.width);
        // The ends move to multiples of the step inside the range. With step 5, -12.5 to 12.5
        // becomes -10 to 10. For 0.5 to 1.4 with step 1 both ends would meet at 1, so the range is
        // kept as it was.
        const ScopeAxis a = ScopeGridAxis(c.min, c.max, c.width);
        EXPECT_NEAR(a.step, c.step, 1e-9);
        EXPECT_NEAR(a.min, c.lo, 1e-9);
        EXPECT_NEAR(a.max, c.hi, 1e-9);
        // The scale is pixels per unit over the moved ends, not the ones asked for. It is checked
        // only for a range with some length, since 3 to 3 would divide by zero.
        if (a.max > a.min) {
            EXPECT_NEAR(a.scale, c.width / (c.hi - c.lo), 1e-9);
        }
    }
}

TEST(ScopeFiles, SavedTraceReadsBackWithWindowAndReadouts)
{
    const ScopeTrace saved = sampleTrace();
    const QString path = testenv::freshDir(QStringLiteral("save")) + QStringLiteral("/trace.csv");
    QString error;
    ASSERT_TRUE(WriteScopeTrace(path, saved, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // One header line and 500 sample lines make 501, and the last line ends in a line break too.
    EXPECT_EQ(text.count("\r\n"), 501);
    // After the ten read-outs the header gives the window's end first and its start second, 4400
    // then 4350. A reader that takes them the other way round would see a window running
    // backwards.
    EXPECT_TRUE(text.startsWith("1.234,4801.5,11.2,101.3,31.4,4369.1,4381.2,12.3,4370.4,4382.5,4400,4350\r\n"))
        << text.left(100).toStdString();

    ScopeTrace read;
    ASSERT_TRUE(ReadScopeTraceFile(path, read, &error)) << error.toStdString();
    ASSERT_TRUE(read.hasReadouts);
    EXPECT_EQ(ScopeReadoutTexts(read.readouts), ScopeReadoutTexts(saved.readouts));
    // The format keeps the window in whole microseconds and the volts in millivolts.
    EXPECT_EQ(read.window, (ScopeWindow{std::round(saved.window.start), std::round(saved.window.end)}));
    for (int i = 0; i < kScopeSamples; ++i) {
        // Rounding to a millivolt moves a value by at most half of one. ADC value 1 is 0.0196 V
        // and comes back as 0.020.
        ASSERT_NEAR(read.forward[size_t(i)], saved.forward[size_t(i)], 0.0005) << i;
        ASSERT_NEAR(read.reverse[size_t(i)], saved.reverse[size_t(i)], 0.0005) << i;
        // A sample line holds only two volt values, so the times are rebuilt from the header's
        // window: 50 us over 500 samples is 0.1 us each, counted from the rounded start.
        ASSERT_NEAR(read.times[size_t(i)], read.window.start + i * 0.1, 1e-9);
    }
}

TEST(ScopeFiles, DatFilesAreOneColumnOfAdcValuesInAnyCase)
{
    // The first 500 lines are the forward samples and the next 500 the reverse ones. A different
    // constant in each half, 255 and 51, shows that the split falls in the right place.
    QByteArray bytes;
    for (int i = 0; i < kScopeWaveformValues; ++i)
        bytes += QByteArray::number(i < kScopeSamples ? 255 : 51) + "\n";
    for (const char* name : {"trace.DAT", "trace.dat", "trace.Dat"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsScopeDatFile(QString::fromLatin1(name)));
        ScopeTrace t;
        QString error;
        ASSERT_TRUE(ReadScopeTraceFile(writeFile(QString::fromLatin1(name), bytes), t, &error)) << error.toStdString();
        EXPECT_FALSE(t.hasReadouts);
        // A .dat file has no header, so there is nothing to take a window from. It gets 0 to 50
        // us, which is 500 samples at 0.1 us.
        EXPECT_EQ(t.window, (ScopeWindow{0, 50}));
        EXPECT_DOUBLE_EQ(t.forward[0], 5.0);
        EXPECT_DOUBLE_EQ(t.reverse[499], 1.0);
        EXPECT_NEAR(t.times[499], 49.9, 1e-9);
    }
    // The same lines under another name are not the save format.
    ScopeTrace t;
    QString error;
    // The name alone picks the format. Read as a .csv, the first line must be a header of 12
    // numbers, and "255" is only one.
    EXPECT_FALSE(ReadScopeTraceFile(writeFile(QStringLiteral("trace.csv"), bytes), t, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Line 1 does not hold the 12 numbers expected."))) << error.toStdString();
}

// Each case starts from good file text and breaks one thing, so that the reason in the message can
// be tied to that fault. The trace passed in must come out as it went in.
TEST(ScopeFiles, UntrustedFilesAreRefusedWithTheReasonAndLeaveTheTrace)
{
    const QByteArray good = ScopeTraceText(sampleTrace());
    // The cut falls on the first line break at or after byte 4800, so the lines that remain are
    // whole and only their number is wrong. The expected reason leaves out the count, which
    // depends on the length of the lines.
    QByteArray shortFile = good.left(good.indexOf("\r\n", 300 * 16));
    QByteArray word = good;
    // Five characters at the start of a line well inside the samples are overwritten by five
    // letters. The line count stays right, so the refusal has to come from parsing that line.
    word.replace(word.indexOf("\r\n", 2000) + 2, 5, "abcde");
    QByteArray backwards = good;
    // With the end written before the start, "4350,4400" means a window that ends at 4350 and
    // starts at 4400.
    backwards.replace(0, good.indexOf("\r\n"), "1,2,3,4,5,6,7,8,9,10,4350,4400");
    QByteArray flat = good;
    // A window of no length is refused like a backwards one, since 500 samples could not be spread
    // over it.
    flat.replace(0, good.indexOf("\r\n"), "1,2,3,4,5,6,7,8,9,10,4350,4350");
    QByteArray nanHeader = good;
    nanHeader.replace(0, good.indexOf("\r\n"), "1,2,3,4,5,6,7,8,9,10,nan,4350");
    QByteArray oneColumn = good;
    oneColumn.replace(oneColumn.indexOf("\r\n") + 2, good.indexOf("\r\n", good.indexOf("\r\n") + 2) - good.indexOf("\r\n") - 2, "2.5");
    QByteArray datShort;
    for (int i = 0; i < 999; ++i)
        datShort += "100\n";
    // One long line of digits, 10 bytes over the limit. The message's 1048586 bytes is 1048576 +
    // 10, and the refusal is about size before anything is said of lines or numbers.
    QByteArray huge(kScopeFileLimit + 10, '1');

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"short.csv", shortFile, "lines; a waveform file has 501."},
        {"word.csv", word, "does not hold the 2 numbers expected."},
        {"backwards.csv", backwards, "The window end (4350) is not after its start (4400)."},
        {"flat.csv", flat, "is not after its start"},
        {"nan.csv", nanHeader, "Line 1 does not hold the 12 numbers expected."},
        {"onecolumn.csv", oneColumn, "Line 2 does not hold the 2 numbers expected."},
        {"short.dat", datShort, "It holds 999 lines; a waveform file has 1000."},
        {"empty.csv", QByteArray(), "It holds 0 lines"},
        {"huge.csv", huge, "It is larger than a waveform file can be (1048586 bytes)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopeTrace t = sampleTrace();
        // This copy is what the trace is compared with after the failed read. A reader that filled
        // in the window or samples before it finished checking would be caught here.
        const ScopeTrace before = t;
        QString error;
        const QString path = writeFile(QString::fromLatin1(c.name), c.bytes);
        EXPECT_FALSE(ReadScopeTraceFile(path, t, &error));
        // The message begins with the full path and a blank line, and the reason for the refusal
        // follows.
        EXPECT_TRUE(error.startsWith(QStringLiteral("Unable to display the waveform file %1\n\n").arg(path)))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << error.toStdString();
        EXPECT_EQ(t.window, before.window);
        EXPECT_EQ(t.forward, before.forward);
    }
    ScopeTrace t;
    QString error;
    const QString missing = testenv::freshDir() + QStringLiteral("/none.csv");
    EXPECT_FALSE(ReadScopeTraceFile(missing, t, &error));
    EXPECT_EQ(error, QStringLiteral("Unable tp open file for reading: ") + missing);
    // A pipe is refused before it is opened: reading it would never end.
    const QString fifo = testenv::freshDir() + QStringLiteral("/pipe.csv");
    // Nothing ever writes to this pipe, so a reader that opened it in the ordinary blocking way
    // would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(ReadScopeTraceFile(fifo, t, &error));
    EXPECT_EQ(error, QStringLiteral("Unable tp open file for reading: ") + fifo);
    // Writing does not create missing folders: the open fails and the message says so.
    EXPECT_FALSE(WriteScopeTrace(testenv::freshDir() + QStringLiteral("/no/such/folder/t.csv"), t, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Unable to open file for writing: "))) << error.toStdString();
}

TEST(ScopePanes, NewPanesAndTheViewersPanes)
{
    ScopePane plain;
    EXPECT_EQ(plain.horizontalLabel(), QStringLiteral("Samples"));
    EXPECT_EQ(plain.verticalLabel(), QStringLiteral("Y units"));
    EXPECT_EQ(plain.horizontalMax(), 10.0);
    EXPECT_EQ(plain.verticalDecimals(), 3);
    EXPECT_EQ(plain.gridColour(), QColor(0x7F, 0x7F, 0x7F));
    // The set-up replaces the title, labels, ranges, decimals and grid colour of a plain pane. Its
    // 0 to 50 us range is what 500 samples at 0.1 us cover, and 5 V is the top of the ADC scale.
    ScopePane viewer;
    SetUpViewerPane(viewer, QStringLiteral("Forward"));
    EXPECT_EQ(viewer.title(), QStringLiteral("Forward"));
    EXPECT_EQ(viewer.horizontalLabel(), QStringLiteral("Travel Time (us)"));
    EXPECT_EQ(viewer.verticalLabel(), QStringLiteral("Volts"));
    EXPECT_EQ(viewer.verticalMax(), 5.0);
    EXPECT_EQ(viewer.horizontalMax(), 50.0);
    EXPECT_EQ(viewer.horizontalDecimals(), 0);
    EXPECT_EQ(viewer.gridColour(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(viewer.background(), QColor(Qt::white));
}

// 255 draws one pixel inside the plot's top (5 V is the range's top), 51 at
// a fifth of its height; points outside the time range are left out.
TEST(ScopePanes, TraceClampsValuesAndSkipsPointsOutsideTheRange)
{
    ScopePane pane;
    SetUpViewerPane(pane, QStringLiteral("Forward"));
    pane.resize({620, 260});
    pane.setHorizontalRange(0, 50, 0);
    pane.recomputeGrid();
    const QRect plot = pane.plotArea();
    // Only the points at 10 and 20 us lie in the range, so one line is drawn between them. 9 V is
    // above the 5 V top and checks the clamp.
    double times[4] = {-5, 10, 20, 60};
    double volts[4] = {1.0, 9.0, 1.0, 1.0};
    pane.drawTrace(times, volts, 4, true);
    const QImage img = pane.image();
    const ScopeAxis& a = pane.horizontalAxis();
    // This is the pane's own mapping from time to pixel: the distance from the axis start times
    // the pixels per microsecond, rounded. It uses the axis after the grid was worked out, as its
    // ends may have moved.
    auto xOf = [&](double t) { return plot.left() + int(std::lround((t - a.min) * a.scale)); };
    // Ink within a pixel of (x, y): a line's last pixel may be left out.
    auto inkNear = [&](int x, int y) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (qGray(img.pixel(x + dx, y + dy)) < 100)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkNear(xOf(10), plot.top() + 1)) << "9 V is clamped inside the top";
    EXPECT_GT(qGray(img.pixel(xOf(10), plot.top())), 100) << "not on the plot's edge";
    EXPECT_TRUE(inkNear(xOf(20), plot.bottom() - int(std::lround(1.0 * plot.height() / 5.0)))) << "1 V";
    // 5 us lies between the points at -5 and 10, so a line from the skipped point would cross this
    // column. 45 us does the same for the points at 20 and 60.
    EXPECT_EQ(inkInColumn(img, plot, xOf(5)), 0) << "the point before the range is not drawn";
    EXPECT_EQ(inkInColumn(img, plot, xOf(45)), 0) << "nor the one after it";
    // Not finite values are left out too.
    double bad[2] = {std::nan(""), 2.0};
    double at[2] = {30, 40};
    pane.drawTrace(at, bad, 2, true);
    EXPECT_EQ(pane.traceCount(), 1);
    // With one of the two points left out there is no line to draw, so the column halfway between
    // them stays empty.
    EXPECT_EQ(inkInColumn(pane.image(), plot, xOf(35)), 0);
}

// One ScopeDrawing decides for both panes whether a sweep is added to the traces already there or
// replaces them, and whether the axis moves. Its state carries over from step to step, so the
// order of the sweeps matters.
TEST(ScopePanes, HistoryOverlaysUntilUntickedAndANewPathRescales)
{
    ViewerPanes panes;
    ScopePane &fwd = panes.forward, &rev = panes.reverse;
    ScopeDrawing drawing;
    ScopeTrace t = sampleTrace();
    drawing.drawSweep(fwd, rev, t, true);
    // The window is taken even though history is ticked, because nothing has been drawn yet that
    // the axis would have to keep fitting.
    EXPECT_EQ(fwd.horizontalMin(), t.window.start) << "the first sweep takes its window";
    drawing.drawSweep(fwd, rev, t, true);
    drawing.drawSweep(fwd, rev, t, true);
    EXPECT_EQ(fwd.traceCount(), 3);
    EXPECT_EQ(rev.traceCount(), 3);
    // Unticked: the next sweep clears the panes.
    drawing.drawSweep(fwd, rev, t, false);
    EXPECT_EQ(fwd.traceCount(), 1);
    // A later window: without history every sweep takes it.
    ScopeTrace later = t;
    // The window and the times move by the same 100 us, so the trace still fills its window, and a
    // change of the axis start can only come from taking the new window.
    later.window = {t.window.start + 100, t.window.end + 100};
    for (double& x : later.times)
        x += 100;
    drawing.drawSweep(fwd, rev, later, false);
    EXPECT_EQ(fwd.horizontalMin(), later.window.start);
    EXPECT_EQ(fwd.traceCount(), 1);
    // With history the axis stays until a new path asks for a rescale.
    drawing.drawSweep(fwd, rev, later, true);
    drawing.drawSweep(fwd, rev, t, true);
    // The earlier sweep is drawn on the later axis, because moving the axis would put the traces
    // already there in the wrong place.
    EXPECT_EQ(fwd.horizontalMin(), later.window.start);
    drawing.setRescale();
    // The rescale request outranks the history tick: the pane is cleared and the axis goes back to
    // this trace's window.
    drawing.drawSweep(fwd, rev, t, true);
    EXPECT_EQ(fwd.horizontalMin(), t.window.start);
    EXPECT_EQ(fwd.traceCount(), 1) << "traces of the old axis are gone";
    // Resizing keeps what is drawn.
    fwd.resize({500, 200});
    EXPECT_EQ(fwd.traceCount(), 1);
    // The image is checked as well as the count, since a pane could keep its traces and still come
    // up empty at the new size.
    EXPECT_GT(inkInColumn(fwd.image(), fwd.plotArea(), fwd.plotArea().center().x()), 0);
}

TEST(ScopePanes, AFileTakesItsWindowAndThePictureHoldsBothPanes)
{
    ViewerPanes panes;
    ScopePane &fwd = panes.forward, &rev = panes.reverse;
    ScopeDrawing drawing;
    // This sweep leaves the panes at about 4350 to 4400 us with history ticked, so the file has
    // both an axis and a trace to replace.
    drawing.drawSweep(fwd, rev, sampleTrace(), true);
    ScopeTrace file;
    file.window = {0, 50};
    for (int i = 0; i < kScopeSamples; ++i) {
        file.times[size_t(i)] = i * 0.1;
        file.forward[size_t(i)] = file.reverse[size_t(i)] = 2.5;
    }
    drawing.drawFile(fwd, rev, file);
    EXPECT_EQ(fwd.horizontalMin(), 0.0);
    EXPECT_EQ(rev.horizontalMax(), 50.0);
    // The file's trace stands alone. It is not laid over the sweep, whose times are thousands of
    // microseconds away.
    EXPECT_EQ(fwd.traceCount(), 1);
    EXPECT_TRUE(drawing.rescale()) << "the next sweep draws on its own axis";
    const QImage picture = ScopePanesPicture(fwd, rev);
    // The panes are stacked with a gap of 2 rows: 240 + 2 + 240 = 482.
    EXPECT_EQ(picture.size(), QSize(600, 482));
    EXPECT_EQ(picture.pixel(300, 10), fwd.image().pixel(300, 10));
    // The reverse pane starts at row 242 of the picture, so its row 10 is found at row 252.
    EXPECT_EQ(picture.pixel(300, 242 + 10), rev.image().pixel(300, 10));
}

} // namespace
