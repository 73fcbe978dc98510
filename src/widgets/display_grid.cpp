/*
 * Draws a table of text cells, each holding its own position, colours and font. measure() derives
 * the default cell size from the font, Create() lays the cells out with it, and the setters change
 * single cells and request repaints. paintEvent() has Render() draw into a pixmap and copies the
 * result to the screen. The font size should be set before Create(), because existing cells keep
 * the font and size they were made with.
 */
#include "widgets/display_grid.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cstdio>

// The code is 3 * horizontal + vertical: 5 gives 5 / 3 = 1, centred, and 5 % 3 = 2, bottom. Codes
// outside 0 to 8 fall back to top left.
Qt::Alignment CCell::qtAlignment(int code)
{
    if (code < 0 || code > 8)
        code = 0;
    static const Qt::Alignment horizontal[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vertical[3] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return horizontal[code / 3] | vertical[code % 3];
}

CDisplayGrid::CDisplayGrid(QWidget* parent) : QWidget(parent), m_font(QStringLiteral("Arial"))
{
    m_font.setPointSizeF(15.0);
    // Render() fills the whole client area, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    const QPalette pal = palette();
    m_headingText = pal.color(QPalette::WindowText);
    m_headingBack = pal.color(QPalette::Button);
    m_cellText = pal.color(QPalette::Text);
    m_cellBack = pal.color(QPalette::Base);
    measure();
}

CDisplayGrid::~CDisplayGrid() = default;

void CDisplayGrid::SetFontPointSize(qreal points)
{
    if (points <= 0)
        return;
    m_font.setPointSizeF(points);
    measure();
}

void CDisplayGrid::measure()
{
    const QFontMetrics fm(m_font);
    const QString sample = QStringLiteral(" WWWWWW ");
    const int margin = fm.horizontalAdvance(QLatin1Char(' '));
    const int width = fm.horizontalAdvance(sample);
    // Adds a fifth to the font height, 20 becoming 24. The multiplication has to come first, as 30
    // / 25 alone is 1 in integers.
    const int height = fm.height() * 30 / 25;
    // Unusable metrics leave the previous sizes in force.
    if (width > 0 && height > 0) {
        m_margin = margin;
        m_cellWidth = width;
        m_cellHeight = height;
    }
}

// Rebuilds everything: texts, label rows and changed column widths are lost. A count of zero or
// less returns false and leaves the present grid alone.
bool CDisplayGrid::Create(int rows, int columns, int fixedRows, int fixedColumns)
{
    if (rows <= 0 || columns <= 0)
        return false;
    m_rows = rows;
    m_columns = columns;
    m_fixedRows = fixedRows;
    m_fixedColumns = fixedColumns;
    m_rowHeights.assign(rows, m_cellHeight);
    m_columnWidths.assign(columns, m_cellWidth);
    m_labelRows.assign(size_t(rows), false);
    m_cells.clear();
    m_cells.resize(rows);
    for (int r = 0; r < rows; ++r) {
        m_cells[r].resize(columns);
        for (int c = 0; c < columns; ++c) {
            auto cell = std::make_unique<CCell>();
            const bool heading = r < fixedRows || c < fixedColumns;
            cell->row = r;
            cell->column = c;
            // One pixel is left between cells for the grid line. With a width of 80, column 0 runs
            // from 1 to 81 and column 1 starts at 82.
            cell->left = (m_cellWidth + 1) * c + 1;
            cell->top = (m_cellHeight + 1) * r + 1;
            cell->right = cell->left + m_cellWidth;
            cell->bottom = cell->top + m_cellHeight;
            cell->textColor = heading ? m_headingText : m_cellText;
            cell->background = heading ? m_headingBack : m_cellBack;
            cell->font = m_font;
            cell->margin = m_margin;
            m_cells[r][c] = std::move(cell);
        }
    }
    update();
    return true;
}

CCell* CDisplayGrid::cellAt(int row, int column)
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return nullptr;
    return m_cells[row][column].get();
}

const CCell* CDisplayGrid::Cell(int row, int column) const
{
    // The cast only lets both accessors share one bounds check; cellAt() changes nothing.
    return const_cast<CDisplayGrid*>(this)->cellAt(row, column);
}

QString CDisplayGrid::CellText(int row, int column) const
{
    const CCell* cell = Cell(row, column);
    return cell ? cell->text : QString();
}

void CDisplayGrid::SetCellText(int row, int column, const QString& text)
{
    // Unchanged text requests no repaint, so writing the same values repeatedly costs little.
    if (CCell* cell = cellAt(row, column); cell && cell->text != text) {
        cell->text = text;
        update(cell->rect());
    }
}

void CDisplayGrid::SetCellFormatted(int row, int column, const char* format, double value)
{
    // The format must consume exactly one double. Longer output is cut to 119 characters.
    char buffer[120];
    std::snprintf(buffer, sizeof buffer, format, value);
    SetCellText(row, column, QString::fromLatin1(buffer));
}

void CDisplayGrid::SetCellAlignment(int row, int column, int code)
{
    if (CCell* cell = cellAt(row, column)) {
        cell->alignment = code;
        update(cell->rect());
    }
}

void CDisplayGrid::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= m_columns || width < 0)
        return;
    // Going from 80 to 100 shifts every later column right by 20; a smaller width gives a negative
    // difference and pulls them left.
    const int diff = width - m_columnWidths[column];
    m_columnWidths[column] = width;
    for (int r = 0; r < m_rows; ++r) {
        CCell& own = *m_cells[r][column];
        own.right = own.left + width;
        for (int c = column + 1; c < m_columns; ++c) {
            m_cells[r][c]->left += diff;
            m_cells[r][c]->right += diff;
        }
    }
    update();
}

void CDisplayGrid::SetGridLines(bool on)
{
    m_gridLines = on;
    update();
}

int CDisplayGrid::ColumnWidth(int column) const
{
    return column >= 0 && column < m_columns ? m_columnWidths[column] : 0;
}

int CDisplayGrid::RowHeight(int row) const
{
    return row >= 0 && row < m_rows ? m_rowHeights[row] : 0;
}

QSize CDisplayGrid::TotalSize() const
{
    if (m_rows == 0 || m_columns == 0)
        return QSize(0, 0);
    // The last cell is both rightmost and lowest, so its edges bound the grid; the extra pixel
    // takes in the closing line.
    const CCell& last = *m_cells[m_rows - 1][m_columns - 1];
    return QSize(last.right + 1, last.bottom + 1);
}

QColor CDisplayGrid::PaintedTextColor(int row, int column) const
{
    const CCell* cell = Cell(row, column);
    if (!cell)
        return {};
    // Fixed rows, fixed columns and label rows count as headings and keep their own colour while
    // the grid is dimmed.
    const bool heading = row < m_fixedRows || column < m_fixedColumns ||
                         (row < int(m_labelRows.size()) && m_labelRows[size_t(row)]);
    return m_dimmed && !heading ? DimmedTextColor() : cell->textColor;
}

void CDisplayGrid::SetLabelRow(int row, bool label)
{
    if (row < 0 || row >= m_rows)
        return;
    if (m_labelRows.size() < size_t(m_rows))
        m_labelRows.resize(size_t(m_rows), false);
    m_labelRows[size_t(row)] = label;
}

void CDisplayGrid::SetDimmed(bool dimmed)
{
    if (m_dimmed == dimmed)
        return;
    m_dimmed = dimmed;
    update();
}

void CDisplayGrid::drawCell(QPainter& painter, const CCell& cell, const QColor& textColor)
{
    painter.fillRect(cell.rect(), cell.background);
    if (cell.text.isEmpty())
        return;
    painter.setFont(cell.font);
    painter.setPen(textColor);
    const QRect area = cell.textRect();
    // Restoring drops the clip again; otherwise it would cut off the background of the next cell
    // drawn.
    painter.save();
    painter.setClipRect(area);
    painter.drawText(area, int(CCell::qtAlignment(cell.alignment)) | Qt::TextSingleLine, cell.text);
    painter.restore();
}

void CDisplayGrid::Render(QPainter& painter, const QRect& area) const
{
    const QRect client = rect();
    // The target may be a fresh pixmap with undefined contents, so the whole client area is filled
    // whatever `area` says.
    painter.fillRect(client, m_cellBack);
    if (m_gridLines && m_rows > 0 && m_columns > 0) {
        painter.setPen(m_cellText);
        for (int r = 0; r < m_rows; ++r) {
            const int y = m_cells[r][0]->bottom;
            painter.drawLine(0, y, client.width() - 1, y);
        }
        for (int c = 0; c < m_columns; ++c) {
            const int x = m_cells[0][c]->right;
            painter.drawLine(x, 0, x, client.height() - 1);
        }
    }
    // Cells outside `area` are skipped; paintEvent() copies only that rectangle, so their absence
    // does not reach the screen.
    for (const auto& row : m_cells)
        for (const auto& cell : row)
            if (cell->rect().intersects(area))
                drawCell(painter, *cell, PaintedTextColor(cell->row, cell->column));
    // Sunken edge around the client area.
    const QPalette pal = palette();
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawLine(0, 0, client.width() - 1, 0);
    painter.drawLine(0, 0, 0, client.height() - 1);
    painter.setPen(pal.color(QPalette::Light));
    painter.drawLine(client.width() - 1, 0, client.width() - 1, client.height() - 1);
    painter.drawLine(0, client.height() - 1, client.width() - 1, client.height() - 1);
}

void CDisplayGrid::paintEvent(QPaintEvent* event)
{
    // Drawn off screen first so a repaint at every poll does not flicker.
    QPixmap buffer(size() * devicePixelRatioF());
    // With a ratio of 2, a 300 x 200 widget gets a 600 x 400 pixmap while Render() goes on using
    // widget coordinates.
    buffer.setDevicePixelRatio(devicePixelRatioF());
    {
        // The inner scope ends this painter before the pixmap is read.
        QPainter offscreen(&buffer);
        Render(offscreen, event->rect());
    }
    QPainter screen(this);
    // The source rectangle is in pixmap pixels, hence the scaling: at ratio 2, x = 10 is read from
    // 20.
    screen.drawPixmap(event->rect(), buffer, QRectF(event->rect().topLeft() * devicePixelRatioF(),
                                                    event->rect().size() * devicePixelRatioF()));
}
