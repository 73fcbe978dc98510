// Small painting helpers that give QPainter the habits of the Windows GDI
// the graph was designed against: one-pixel pens that leave out the end
// point, text placed by its top-left corner, opaque text cells.
#pragma once
#include "plotix/plotix_types.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>
#include <string>

class QPainter;

namespace plotix {

QColor ToQColor(COLORREF c);
// A face and a size in tenths of a point; missing faces fall back through
// Qt's font matching while the stored name stays as given.
QFont MakeFont(const std::string& face, int tenthsOfPoint);
QPen GdiPen(COLORREF c, int width = 0, int style = 0);
QString ToQString(const std::string& s);

PSize TextExtent(QPainter* dc, const QString& text);
// Text with its cell's top-left corner at (x, y); opaque fills the cell first.
void TextOut(QPainter* dc, int x, int y, const QString& text, const QColor* opaqueBackground = nullptr);
// Text rotated 90 degrees counter-clockwise, running upwards from (x, y).
void TextOutUpwards(QPainter* dc, int x, int y, const QString& text);
// A line from (x0, y0) to just before (x1, y1), as LineTo draws it.
void GdiLine(QPainter* dc, int x0, int y0, int x1, int y1);
// Fills the cells of r (right and bottom outside).
void FillRect(QPainter* dc, const PRect& r, const QColor& c);
// The Windows edge types: bits 1 raised outer, 2 sunken outer, 4 raised inner, 8 sunken inner.
void DrawEdge(QPainter* dc, const PRect& r, int edgeType);
// The outline (l,t)-(r,t)-(r,b)-(l,b)-(l,t) in the painter's pen.
void FrameRect(QPainter* dc, const PRect& r);

}  // namespace plotix
