/*
 * Translates GDI-style colours, pens, text positions and edges into QPainter calls. The helpers
 * keep no state of their own: text is measured and drawn with the font already set on the painter,
 * and lines and outlines use its current pen, so callers set those first. The painter pointer is
 * used unchecked and must be valid and active.
 */
#include "plotix/plotix_paint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

namespace plotix {

// Red sits in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A size of 120 gives 12 points; 0 or a negative size gives 8.
QFont MakeFont(const std::string& face, int tenthsOfPoint)
{
    QFont f(ToQString(face));
    f.setStyleHint(QFont::SansSerif);
    // A size of zero or less would be refused by Qt; GDI then picks its default.
    f.setPointSizeF((tenthsOfPoint > 0 ? tenthsOfPoint : 80) / 10.0);
    return f;
}

QPen GdiPen(COLORREF c, int width, int style)
{
    QPen pen(ToQColor(c));
    // Width 0 is Qt's cosmetic pen, which stays one pixel wide under any scaling.
    pen.setWidth(width > 1 ? width : 0);
    // GDI pen styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 null.
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine, Qt::NoPen};
    // The range test guards the table; an unknown style draws solid.
    pen.setStyle(style >= 0 && style < 6 ? styles[style] : Qt::SolidLine);
    // A one-pixel GDI line leaves out its end point; flat caps do the same here.
    pen.setCapStyle(width > 1 ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
    return pen;
}

// Passing the length keeps embedded zero bytes from cutting the text short.
QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

PSize TextExtent(QPainter* dc, const QString& text)
{
    const QFontMetrics fm(dc->font(), dc->device());
    return {fm.horizontalAdvance(text), fm.height()};
}

void TextOut(QPainter* dc, int x, int y, const QString& text, const QColor* opaqueBackground)
{
    const QFontMetrics fm(dc->font(), dc->device());
    if (opaqueBackground)
        dc->fillRect(x, y, fm.horizontalAdvance(text), fm.height(), *opaqueBackground);
    // drawText expects the baseline, so the ascent is added: y 10 with ascent 12 draws at 22.
    dc->drawText(x, y + fm.ascent(), text);
}

// After the rotation, local x runs up the device and local y runs right, so the ascent moves the
// baseline right of x.
void TextOutUpwards(QPainter* dc, int x, int y, const QString& text)
{
    const QFontMetrics fm(dc->font(), dc->device());
    dc->save();
    dc->translate(x, y);
    dc->rotate(-90);
    dc->drawText(0, fm.ascent(), text);
    dc->restore();
}

void GdiLine(QPainter* dc, int x0, int y0, int x1, int y1)
{
    // Qt could still paint a dot for a line of no length.
    if (x0 == x1 && y0 == y1)
        return;
    dc->drawLine(x0, y0, x1, y1);
}

void FillRect(QPainter* dc, const PRect& r, const QColor& c)
{
    if (r.right > r.left && r.bottom > r.top)
        dc->fillRect(r.left, r.top, r.width(), r.height(), c);
}

// Unlike FillRect, the right and bottom coordinates are painted: with a one-pixel pen, 0 to 10
// covers 11 pixels.
void FrameRect(QPainter* dc, const PRect& r)
{
    const QPoint pts[] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
    dc->drawPolyline(pts, 5);
}

namespace {
// The classic 3-D colours.
const QColor kLight(0xE3, 0xE3, 0xE3);
const QColor kHighlight(0xFF, 0xFF, 0xFF);
const QColor kShadow(0xA0, 0xA0, 0xA0);
const QColor kDarkShadow(0x69, 0x69, 0x69);

// The bottom and right strips are painted last, so they own the top-right and bottom-left corners.
void bevel(QPainter* dc, const PRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    dc->fillRect(r.left, r.top, r.width(), 1, topLeft);
    dc->fillRect(r.left, r.top, 1, r.height(), topLeft);
    dc->fillRect(r.left, r.bottom - 1, r.width(), 1, bottomRight);
    dc->fillRect(r.right - 1, r.top, 1, r.height(), bottomRight);
}
}  // namespace

// Draws up to two nested one-pixel rings. Type 5 (1 + 4) is raised in both; type 6 (2 + 4) pairs a
// sunken outer ring with a raised inner one. The raised bit wins if both bits of a pair are set.
void DrawEdge(QPainter* dc, const PRect& r, int edgeType)
{
    if (edgeType & 1)
        bevel(dc, r, kLight, kDarkShadow);
    else if (edgeType & 2)
        bevel(dc, r, kShadow, kHighlight);
    const PRect inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (edgeType & 4)
        bevel(dc, inner, kHighlight, kShadow);
    else if (edgeType & 8)
        bevel(dc, inner, kDarkShadow, kLight);
}

}  // namespace plotix
