// The display grid: cell geometry and colours, column widths, and where the
// painted text of each alignment code lands.
#include "widgets/display_grid.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Checks a grid widget in two ways: by reading the edges, colours and text of its cells, and by
// painting it into an image and searching one cell for pixels that differ from the background. The
// paint checks go through inkOf, which sizes the grid, renders it and returns the bounding box it
// found; the alignment and empty-cell tests judge that result. Cell edges are half-open: right and
// bottom name the first pixel past the cell. No grid is shared between tests, and Create has to
// succeed before cells are read.
struct Ink {
    QRect box;      // bounding box of the pixels that differ from the background
    bool any = false;
};

// Paints the grid and finds the ink inside one cell.
Ink inkOf(CDisplayGrid& grid, int row, int column)
{
    // The image takes its size from the grid, so the resize must come first, or cells could lie
    // outside the image.
    grid.resize(grid.TotalSize());
    QImage image(grid.size(), QImage::Format_RGB32);
    {
        // The inner scope ends the painter before the pixels are read. The image starts
        // uninitialised, so any part of the cell that Render left unpainted could count as ink.
        QPainter painter(&image);
        grid.Render(painter, grid.rect());
    }
    // The row and column must lie inside the grid: Cell gives null elsewhere, and the pointer is
    // used directly.
    const CCell* cell = grid.Cell(row, column);
    Ink ink;
    for (int y = cell->top; y < cell->bottom; ++y)
        for (int x = cell->left; x < cell->right; ++x)
            if (QColor(image.pixel(x, y)) != cell->background) {
                ink.box = ink.any ? ink.box.united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
                ink.any = true;
            }
    return ink;
}

TEST(DisplayGrid, CreateMakesEveryCellWithHeadingsAndGeometry)
{
    CDisplayGrid grid;
    ASSERT_TRUE(grid.Create(21, 11, 1, 1));
    EXPECT_EQ(grid.RowCount(), 21);
    EXPECT_EQ(grid.ColumnCount(), 11);
    const int w = grid.DefaultCellWidth(), h = grid.DefaultCellHeight();
    EXPECT_GT(w, h);
    EXPECT_GT(grid.TextMargin(), 0);
    int cells = 0, headings = 0;
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < 11; ++c) {
            const CCell* cell = grid.Cell(r, c);
            ASSERT_NE(cell, nullptr);
            ++cells;
            EXPECT_EQ(cell->row, r);
            EXPECT_EQ(cell->column, c);
            // One pixel precedes each column, so with w = 60 columns 0, 1 and 2 start at 1, 62 and
            // 123. Rows follow the same rule with h.
            EXPECT_EQ(cell->left, (w + 1) * c + 1);
            EXPECT_EQ(cell->top, (h + 1) * r + 1);
            EXPECT_EQ(cell->right - cell->left, w);
            EXPECT_EQ(cell->bottom - cell->top, h);
            EXPECT_EQ(cell->alignment, 0);
            if (r == 0 || c == 0) {
                ++headings;
                EXPECT_EQ(cell->background, grid.Cell(0, 0)->background);
            }
        }
    EXPECT_EQ(cells, 231);
    // 21 cells in column 0 plus 11 in row 0, less the corner they share.
    EXPECT_EQ(headings, 31);
    EXPECT_NE(grid.Cell(0, 1)->background, grid.Cell(1, 1)->background);
    EXPECT_EQ(grid.Cell(21, 0), nullptr);
    EXPECT_EQ(grid.Cell(0, -1), nullptr);
    // Each column takes w + 1 pixels, and one more closes the right side; the height works alike.
    EXPECT_EQ(grid.TotalSize(), QSize(11 * (w + 1) + 1, 21 * (h + 1) + 1));
}

TEST(DisplayGrid, CreateRefusesAnEmptyGridAndKeepsTheOldCells)
{
    CDisplayGrid grid;
    ASSERT_TRUE(grid.Create(3, 4, 1, 1));
    // The last cell of a 3 by 4 grid, so a refused Create that trimmed the cells would show too.
    grid.SetCellText(2, 3, QStringLiteral("kept"));
    EXPECT_FALSE(grid.Create(0, 5, 0, 0));
    EXPECT_FALSE(grid.Create(5, 0, 0, 0));
    EXPECT_EQ(grid.CellText(2, 3), QStringLiteral("kept"));
    // A new grid starts empty.
    ASSERT_TRUE(grid.Create(3, 4, 0, 0));
    EXPECT_EQ(grid.CellText(2, 3), QString());
    // Writing outside the grid is ignored.
    grid.SetCellText(9, 9, QStringLiteral("x"));
    grid.SetCellAlignment(-1, 0, 4);
    EXPECT_EQ(grid.CellText(9, 9), QString());
}

TEST(DisplayGrid, WideningAColumnMovesTheColumnsToItsRight)
{
    CDisplayGrid grid;
    ASSERT_TRUE(grid.Create(21, 11, 1, 1));
    const int w = grid.DefaultCellWidth();
    std::vector<int> lefts;
    for (int c = 0; c < 11; ++c)
        lefts.push_back(grid.Cell(5, c)->left);
    const QSize before = grid.TotalSize();
    grid.SetColumnWidth(0, w + 20);
    EXPECT_EQ(grid.ColumnWidth(0), w + 20);
    // A width belongs to the whole column, so the heading row, a middle row and the last row must
    // agree.
    for (int r : {0, 5, 20}) {
        EXPECT_EQ(grid.Cell(r, 0)->left, lefts[0]);
        EXPECT_EQ(grid.Cell(r, 0)->right, lefts[0] + w + 20);
        for (int c = 1; c < 11; ++c) {
            EXPECT_EQ(grid.Cell(r, c)->left, lefts[c] + 20) << r << "," << c;
            EXPECT_EQ(grid.Cell(r, c)->right - grid.Cell(r, c)->left, w);
        }
    }
    EXPECT_EQ(grid.TotalSize(), before + QSize(20, 0));
    // Narrowing a middle column pulls only the later ones back.
    grid.SetColumnWidth(5, w - 10);
    EXPECT_EQ(grid.Cell(3, 4)->left, lefts[4] + 20);
    // Column 0 pushed this by 20 and column 5 now pulls it back by 10, leaving 10.
    EXPECT_EQ(grid.Cell(3, 6)->left, lefts[6] + 10);
}

TEST(DisplayGrid, FormattedCellsUseThePrintfFormat)
{
    CDisplayGrid grid;
    ASSERT_TRUE(grid.Create(2, 2, 1, 1));
    grid.SetCellFormatted(1, 1, "%.3f", 2.5);
    EXPECT_EQ(grid.CellText(1, 1), QStringLiteral("2.500"));
    grid.SetCellFormatted(1, 1, "%.1f", 1.0e30);   // longer than any cell, still bounded
    // 1.0e30 has 31 digits before the point; the point and one decimal make 33.
    EXPECT_EQ(grid.CellText(1, 1).size(), 33);
}

TEST(DisplayGrid, EachAlignmentCodePlacesTheTextWhereItSays)
{
    struct Case { int code; int horizontal; int vertical; };   // 0 left/top, 1 centre, 2 right/bottom
    // For codes 0 to 8, code / 3 gives the horizontal place and code % 3 the vertical one: 5 is
    // centre (1) and bottom (2). Codes outside that range, here 9 and -3, fall back to left and
    // top.
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 1, 0}, {4, 1, 1}, {5, 1, 2},
                          {6, 2, 0}, {7, 2, 1}, {8, 2, 2}, {9, 0, 0}, {-3, 0, 0}};
    for (const Case& k : cases) {
        CDisplayGrid grid;
        ASSERT_TRUE(grid.Create(3, 3, 1, 1));
        grid.SetColumnWidth(1, grid.DefaultCellWidth() * 3);   // room to tell the thirds apart
        grid.SetCellText(1, 1, QStringLiteral("i"));
        grid.SetCellAlignment(1, 1, k.code);
        const Ink ink = inkOf(grid, 1, 1);
        ASSERT_TRUE(ink.any) << k.code;
        const CCell& cell = *grid.Cell(1, 1);
        const QRect text = cell.textRect();
        const int width = cell.right - cell.left;
        const int x = ink.box.center().x() - cell.left;
        // The middle of the ink decides the third: in a cell 180 wide, x = 59 is left, 60 is
        // centre and 120 is right.
        const int horizontal = x < width / 3 ? 0 : x < 2 * width / 3 ? 1 : 2;
        EXPECT_EQ(horizontal, k.horizontal) << "code " << k.code;
        // The ink stays within the margins.
        EXPECT_GE(ink.box.left(), text.left()) << k.code;
        EXPECT_LE(ink.box.right(), text.right()) << k.code;
        if (k.horizontal == 2) {
            // The 4 pixels leave room for blank space beside the glyph itself.
            EXPECT_GE(ink.box.right(), text.right() - 4) << "against the right margin, code " << k.code;
        }
        if (k.horizontal == 0) {
            EXPECT_LE(ink.box.left(), text.left() + 4) << "against the left margin, code " << k.code;
        }
        // Vertically: compare the ink's distance to the top and to the bottom.
        const int above = ink.box.top() - cell.top;
        // The cell's bottom is exclusive but QRect::bottom() is inclusive, hence the - 1. For a
        // cell from 10 to 30 with ink on rows 15 to 24, above and below are both 5.
        const int below = cell.bottom - 1 - ink.box.bottom();
        if (k.vertical == 1)
            EXPECT_LE(std::abs(above - below), 4) << "centred, code " << k.code;
        else if (k.vertical == 0)
            EXPECT_LT(above, below) << "top, code " << k.code;
        else
            EXPECT_GT(above, below) << "bottom, code " << k.code;
    }
}

TEST(DisplayGrid, AnEmptyCellPaintsOnlyItsBackground)
{
    CDisplayGrid grid;
    ASSERT_TRUE(grid.Create(3, 3, 1, 1));
    grid.SetCellText(1, 1, QStringLiteral("WWW"));
    // Shows that inkOf does see text in this cell, so finding none after the text is cleared means
    // something.
    EXPECT_TRUE(inkOf(grid, 1, 1).any);
    grid.SetCellText(1, 1, QString());
    EXPECT_FALSE(inkOf(grid, 1, 1).any);
    // Headings paint their own background.
    EXPECT_FALSE(inkOf(grid, 0, 1).any);
}

} // namespace
