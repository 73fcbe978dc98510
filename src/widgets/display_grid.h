#pragma once
// CDisplayGrid: a small read-only table of text cells, each with its own
// colours, font and alignment, painted double-buffered. The path variables
// monitor and the record view show the path and level values in it.
//
//   CDisplayGrid grid(parent);
//   grid.Create(21, 11, 1, 1);          // headings: row 0, column 0
//   grid.SetCellText(1, 0, "Velocity");
//   grid.SetCellFormatted(1, 1, "%.3f", 1.25);
//   grid.SetCellAlignment(1, 1, 4);     // centred both ways
//   grid.SetColumnWidth(0, grid.DefaultCellWidth() * 140 / 100);
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QPainter;

struct CCell {
    QString text;
    // Edges as the grid keeps them: right and bottom lie just outside.
    int left = 0, top = 0, right = 0, bottom = 0;
    int row = 0, column = 0;
    QColor textColor;
    QColor background;
    QFont font;
    int margin = 0;
    // 0..8: horizontal left/centre/right by thirds, vertical top/centre/bottom
    // within each; any other code draws as 0.
    int alignment = 0;

    QRect rect() const { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }
    // Where the text goes: the rectangle shrunk by the margin horizontally and
    // one pixel vertically, and the Qt alignment of the code.
    QRect textRect() const { return rect().adjusted(margin, 1, -margin, -1); }
    static Qt::Alignment qtAlignment(int code);
};

class CDisplayGrid : public QWidget {
    Q_OBJECT
public:
    explicit CDisplayGrid(QWidget* parent = nullptr);
    ~CDisplayGrid() override;

    // False when rows or columns is 0 (the old cells stay). Otherwise every
    // cell is made anew at the default size, headings in heading colours.
    bool Create(int rows, int columns, int fixedRows, int fixedColumns);

    void SetCellText(int row, int column, const QString& text);
    // The value printed with a printf format (one double), at most 119 characters.
    void SetCellFormatted(int row, int column, const char* format, double value);
    void SetCellAlignment(int row, int column, int code);
    // Widens or narrows a column; the columns to its right move by the difference.
    void SetColumnWidth(int column, int width);
    void SetGridLines(bool on);
    // The grid font's size (15 points unless set); cells made by the next
    // Create take it.
    void SetFontPointSize(qreal points);

    int RowCount() const { return m_rows; }
    int ColumnCount() const { return m_columns; }
    int FixedRows() const { return m_fixedRows; }
    int FixedColumns() const { return m_fixedColumns; }
    int DefaultCellWidth() const { return m_cellWidth; }
    int DefaultCellHeight() const { return m_cellHeight; }
    int TextMargin() const { return m_margin; }
    int ColumnWidth(int column) const;
    int RowHeight(int row) const;
    // Extent of all cells, with the one-pixel borders around them.
    QSize TotalSize() const;

    // Null outside the grid.
    const CCell* Cell(int row, int column) const;
    QString CellText(int row, int column) const;

    // Values that are no longer current: the cells outside the headings
    // are painted in a grey text colour until SetDimmed(false).
    void SetDimmed(bool dimmed);
    bool Dimmed() const { return m_dimmed; }
    // A row of labels among the values (it keeps its colour when dimmed).
    void SetLabelRow(int row, bool label);
    static QColor DimmedTextColor() { return QColor(150, 150, 150); }
    // The colour a cell's text is painted in now (invalid outside the grid).
    QColor PaintedTextColor(int row, int column) const;

    // Paints the grid as the screen shows it (tests and pictures use it).
    void Render(QPainter& painter, const QRect& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CCell* cellAt(int row, int column);
    void measure();
    static void drawCell(QPainter& painter, const CCell& cell, const QColor& textColor);

    int m_rows = 0, m_columns = 0;
    int m_fixedRows = 0, m_fixedColumns = 0;
    std::vector<std::vector<std::unique_ptr<CCell>>> m_cells;
    std::vector<int> m_rowHeights, m_columnWidths;
    int m_cellWidth = 40, m_cellHeight = 16, m_margin = 3;
    QFont m_font;
    QColor m_headingText, m_headingBack, m_cellText, m_cellBack;
    bool m_gridLines = false;
    bool m_dimmed = false;
    std::vector<bool> m_labelRows;
};
