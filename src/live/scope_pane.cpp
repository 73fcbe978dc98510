/*
 * Renders arrays of times and values as lines over a labelled grid. The setters only store
 * settings; recomputeGrid() turns them into the time axis and fresh images, so it has to follow a
 * change of horizontal range before drawTrace() places points on that axis. Drawn traces are also
 * stored, which lets a new size or pixel ratio replay them on the new geometry. ScopeDrawing feeds
 * one sweep or file to two panes and carries its rescale flag from sweep to sweep, and
 * ScopePanesPicture stacks the finished images.
 */
#include "live/scope_pane.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// Both the margin measurement and the label painting take their font from here, so the room
// reserved fits the text drawn.
QFont paneFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(14);
    f.setWeight(QFont::Light);
    return f;
}

// Room around the plot area for the labels, in pixels.
struct Margins {
    int left, top, right, bottom;
};

// The left margin holds the rotated vertical label and the wider limit number, the top one the
// title, the bottom one two text rows. With a text height of 16 and numbers 8 pixels wide this
// gives left 34, top 20, right 12 and bottom 36.
Margins marginsFor(const QFontMetrics& fm, const QString& yMin, const QString& yMax)
{
    const int h = fm.height();
    const int numbers = std::max(fm.horizontalAdvance(yMin), fm.horizontalAdvance(yMax));
    return {h + 6 + numbers + 4, h + 4, 12, 2 * h + 4};
}

QString limitText(double value, int decimals)
{
    // A negative precision would make printf fall back to six decimals, so the count is clamped
    // first.
    return QString::asprintf("%.*lf", std::clamp(decimals, 0, 12), value);
}

// Multiples of the step from `min` to `max`, at most a few hundred of them.
template <class F>
void forEachStep(double min, double max, double step, F f)
{
    // Written as a negation so that a NaN step is refused along with zero, the value ScopeGridAxis
    // uses for "no grid".
    if (!(step > 0) || !std::isfinite(min) || !std::isfinite(max))
        return;
    // The slack absorbs rounding in the division: a quotient of 3.0000000001 still starts at the
    // third multiple instead of jumping to the fourth.
    const double first = std::ceil(min / step - 1e-9) * step;
    for (int k = 0; k < 512; ++k) {
        const double v = first + k * step;
        if (v > max + step * 1e-9)
            break;
        f(v);
    }
}

} // namespace

// For example 3 to 47 over 400 pixels: 20 divisions, raw 2.2, step 5, ends moved to 5 and 45,
// scale 10 pixels per unit.
ScopeAxis ScopeGridAxis(double min, double max, int plotPixels, int pixelsPerDivision)
{
    ScopeAxis a{min, max, 0, 0};
    const double range = max - min;
    // These cases keep the given ends with step and scale 0, and never reach the division by the
    // range at the end.
    if (plotPixels <= 0 || !std::isfinite(range) || !(range > 0))
        return a;
    const int divisions = pixelsPerDivision > 0 ? plotPixels / pixelsPerDivision : 0;
    if (divisions > 0) {
        const double raw = range / divisions;
        const double base = std::pow(10.0, std::floor(std::log10(raw)));
        // Stands when raw exceeds five times the base: raw 7 has base 1 and gets step 10.
        double step = 10 * base;
        for (double m : {1.0, 2.0, 5.0}) {
            if (m * base >= raw * (1 - 1e-12)) {
                step = m * base;
                break;
            }
        }
        const double lo = std::ceil(min / step - 1e-9) * step;
        const double hi = std::floor(max / step + 1e-9) * step;
        if (std::isfinite(step) && step > 0) {
            a.step = step;
            // Fails when at most one multiple lies inside: 3 to 7 with step 5 gives 5 for both, so
            // the ends stay 3 and 7.
            if (hi > lo) {
                a.min = lo;
                a.max = hi;
            }
        }
    }
    // Computed from the moved ends, so that the shortened range still fills the whole plot width.
    a.scale = plotPixels / (a.max - a.min);
    return a;
}

ScopePane::ScopePane() = default;

void ScopePane::setLabels(const QString& horizontal, const QString& vertical)
{
    m_xLabel = horizontal;
    m_yLabel = vertical;
}

void ScopePane::setHorizontalRange(double min, double max, int decimals)
{
    m_xMin = min;
    m_xMax = max;
    m_xDecimals = decimals;
}

// New traces use these limits at once, since paintTrace() reads them directly, but the grid and
// its numbers follow only at the next recomputeGrid().
void ScopePane::setVerticalRange(double min, double max, int decimals)
{
    m_yMin = min;
    m_yMax = max;
    m_yDecimals = decimals;
}

// A stored trace has no colour of its own, so a replay after a resize paints the old traces in the
// new colour too.
void ScopePane::setColours(const QColor& background, const QColor& grid, const QColor& trace)
{
    m_background = background;
    m_gridColour = grid;
    m_traceColour = trace;
}

void ScopePane::setDevicePixelRatio(double ratio)
{
    const double r = ratio > 0 && std::isfinite(ratio) ? ratio : 1.0;
    if (r == m_ratio)
        return;
    m_ratio = r;
    redraw();
}

void ScopePane::resize(const QSize& size)
{
    m_size = size.expandedTo(QSize(0, 0));
    redraw();
}

void ScopePane::redraw()
{
    // Taken out first because recomputeGrid() empties m_traces; drawTrace() then paints and stores
    // each one again.
    const std::deque<Trace> kept = std::move(m_traces);
    recomputeGrid();
    for (const Trace& t : kept)
        drawTrace(t.times.data(), t.values.data(), int(t.times.size()), false);
}

QImage ScopePane::blankImage(bool opaque) const
{
    if (m_size.isEmpty())
        return {};
    // A 600 by 240 pane at ratio 2 gets 1200 by 480 device pixels, while painters keep using the
    // 600 by 240 coordinates.
    QImage image(m_size * m_ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(m_ratio);
    image.fill(opaque ? m_background : QColor(Qt::transparent));
    return image;
}

QRect ScopePane::plotArea() const
{
    const QFontMetrics fm(paneFont());
    const Margins m = marginsFor(fm, limitText(m_yMin, m_yDecimals), limitText(m_yMax, m_yDecimals));
    const QRect r(m.left, m.top, m_size.width() - m.left - m.right, m_size.height() - m.top - m.bottom);
    // A pane too small for its margins uses its whole area, at least 1 by 1, so the scales always
    // have a positive width and height.
    return r.isValid() ? r : QRect(0, 0, std::max(1, m_size.width()), std::max(1, m_size.height()));
}

void ScopePane::recomputeGrid()
{
    const QRect plot = plotArea();
    m_axis = ScopeGridAxis(m_xMin, m_xMax, plot.width());
    m_grid = blankImage(true);
    m_plot = blankImage(false);
    m_traces.clear();
    if (m_grid.isNull())
        return;

    QPainter p(&m_grid);
    const QFont font = paneFont();
    p.setFont(font);
    const QFontMetrics fm(font);
    const int h = fm.height();

    // Dotted grid lines: vertical ones at the steps of the time axis, level
    // ones at a step of the same kind over the volts.
    QPen dotted(m_gridColour, 0, Qt::DotLine);
    p.setPen(dotted);
    forEachStep(m_axis.min, m_axis.max, m_axis.step, [&](double v) {
        const int x = plot.left() + int(std::lround((v - m_axis.min) * m_axis.scale));
        p.drawLine(x, plot.top(), x, plot.bottom());
    });
    // Only the step is taken from this axis. The lines are placed on the unrounded vertical range,
    // the same mapping paintTrace() uses, so they agree with the traces. For 0 to 5 over 180
    // pixels the step is 1.
    const ScopeAxis vertical = ScopeGridAxis(m_yMin, m_yMax, plot.height(), 30);
    const double yScale = m_yMax > m_yMin ? plot.height() / (m_yMax - m_yMin) : 0.0;
    forEachStep(m_yMin, m_yMax, vertical.step, [&](double v) {
        const int y = plot.bottom() - int(std::lround((v - m_yMin) * yScale));
        p.drawLine(plot.left(), y, plot.right(), y);
    });
    p.setPen(QPen(m_gridColour, 0));
    // An outline is drawn one pixel beyond the rectangle's size, hence the reduction that keeps it
    // on the plot's last column and row.
    p.drawRect(plot.adjusted(0, 0, -1, -1));

    // Range limits, axis labels and the title in black.
    p.setPen(Qt::black);
    const int numbersTop = plot.bottom() + 2;
    // The numbers show the rounded axis ends, which can lie inside the range that was set.
    p.drawText(QRect(plot.left() - 40, numbersTop, 80, h), Qt::AlignHCenter | Qt::AlignTop,
               limitText(m_axis.min, m_xDecimals));
    p.drawText(QRect(plot.right() - 60, numbersTop, 72, h), Qt::AlignRight | Qt::AlignTop,
               limitText(m_axis.max, m_xDecimals));
    p.drawText(QRect(plot.left(), numbersTop + h, plot.width(), h), Qt::AlignHCenter | Qt::AlignTop, m_xLabel);
    p.drawText(QRect(h + 2, plot.top() - h / 2, plot.left() - h - 6, h), Qt::AlignRight | Qt::AlignVCenter,
               limitText(m_yMax, m_yDecimals));
    p.drawText(QRect(h + 2, plot.bottom() - h / 2, plot.left() - h - 6, h), Qt::AlignRight | Qt::AlignVCenter,
               limitText(m_yMin, m_yDecimals));
    p.drawText(QRect(plot.left(), 0, plot.width(), plot.top()), Qt::AlignHCenter | Qt::AlignVCenter, m_title);
    // The vertical label reads upwards along the left edge.
    p.save();
    // After the turn x runs up the pane, so a rectangle centred on this origin centres the label
    // on the plot's height.
    p.translate(2, plot.center().y());
    p.rotate(-90);
    p.drawText(QRect(-plot.height() / 2, 0, plot.height(), h), Qt::AlignHCenter | Qt::AlignTop, m_yLabel);
    p.restore();
}

void ScopePane::erasePlot()
{
    m_traces.clear();
    if (!m_plot.isNull())
        m_plot.fill(Qt::transparent);
}

void ScopePane::drawTrace(const double* times, const double* values, int count, bool eraseFirst)
{
    // Returns before the erase, so a call without data leaves the plot as it is.
    if (!times || !values)
        return;
    if (eraseFirst)
        erasePlot();
    const int n = std::clamp(count, 0, kScopeSamples);
    Trace t{std::vector<double>(times, times + n), std::vector<double>(values, values + n)};
    paintTrace(t);
    m_traces.push_back(std::move(t));
    // Only the stored copy is dropped; its line stays in the plot image until the next clear or
    // redraw.
    if (m_traces.size() > size_t(kKeptTraces))
        m_traces.pop_front();
}

void ScopePane::paintTrace(const Trace& trace)
{
    if (m_plot.isNull())
        return;
    const double* times = trace.times.data();
    const double* values = trace.values.data();
    const int count = int(trace.times.size());
    const QRect plot = plotArea();
    const double yScale = m_yMax > m_yMin ? plot.height() / (m_yMax - m_yMin) : 0.0;
    const double top = plot.top() + 1, bottom = plot.bottom() - 1;
    QPainterPath path;
    bool started = false;
    for (int i = 0; i < count; ++i) {
        const double t = times[i], v = values[i];
        // A skipped point leaves no gap: the line joins its accepted neighbours directly.
        if (!std::isfinite(t) || !std::isfinite(v) || t < m_axis.min || t > m_axis.max)
            continue;
        const double x = plot.left() + (t - m_axis.min) * m_axis.scale;
        const double y = std::clamp(plot.bottom() - (v - m_yMin) * yScale, top, bottom);
        if (!started) {
            path.moveTo(x, y);
            started = true;
        } else {
            path.lineTo(x, y);
        }
    }
    if (!started)
        return;
    QPainter p(&m_plot);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(m_traceColour, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

QImage ScopePane::image() const
{
    if (m_grid.isNull())
        return {};
    QImage out = m_grid.copy();
    out.setDevicePixelRatio(m_ratio);
    QPainter p(&out);
    p.drawImage(QPoint(0, 0), m_plot);
    return out;
}

// Stores settings only; they show after the next recomputeGrid() or resize().
void SetUpViewerPane(ScopePane& pane, const QString& title)
{
    pane.setTitle(title);
    pane.setVerticalRange(0, 5, 0);
    pane.setHorizontalRange(0, 50, 0);
    pane.setLabels(QStringLiteral("Travel Time (us)"), QStringLiteral("Volts"));
    pane.setColours(Qt::white, QColor(0xC0, 0xC0, 0xC0), Qt::black);
}

void ScopeDrawing::drawSweep(ScopePane& forward, ScopePane& reverse, const ScopeTrace& t, bool buildHistory)
{
    if (m_rescale) {
        for (ScopePane* pane : {&forward, &reverse}) {
            pane->setHorizontalRange(t.window.start, t.window.end, 0);
            pane->recomputeGrid();
        }
        m_rescale = false;
    }
    // With history on, the flag stays clear after the first sweep, so later ones overlay on that
    // sweep's axis and their own windows are not used. With it off, the flag set here also serves
    // as the erase argument below.
    if (!buildHistory)
        m_rescale = true;
    forward.drawTrace(t.times.data(), t.forward.data(), kScopeSamples, m_rescale);
    reverse.drawTrace(t.times.data(), t.reverse.data(), kScopeSamples, m_rescale);
}

void ScopeDrawing::drawFile(ScopePane& forward, ScopePane& reverse, const ScopeTrace& t)
{
    for (ScopePane* pane : {&forward, &reverse}) {
        pane->setHorizontalRange(t.window.start, t.window.end, 0);
        pane->recomputeGrid();
    }
    forward.drawTrace(t.times.data(), t.forward.data(), kScopeSamples, true);
    reverse.drawTrace(t.times.data(), t.reverse.data(), kScopeSamples, true);
    // The next sweep draws on its own axis.
    m_rescale = true;
}

QImage ScopePanesPicture(const ScopePane& forward, const ScopePane& reverse)
{
    const QImage top = forward.image(), bottom = reverse.image();
    const QSize a = forward.size(), b = reverse.size();
    const double ratio = !top.isNull() ? top.devicePixelRatio() : 1.0;
    // Two panes of 600 by 240 give 600 by 482, with a two-pixel gap between them.
    const QSize size(std::max(a.width(), b.width()), a.height() + 2 + b.height());
    if (size.isEmpty())
        return {};
    QImage out(size * ratio, QImage::Format_RGB32);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::white);
    QPainter p(&out);
    if (!top.isNull())
        p.drawImage(QPoint(0, 0), top);
    if (!bottom.isNull())
        p.drawImage(QPoint(0, a.height() + 2), bottom);
    return out;
}
