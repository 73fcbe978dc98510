#pragma once
// The parameter printout as data: the labelled lines of a set in groups of
// blocks (printoutBlocks), and their placement on pages for a printer's
// geometry (layoutPrintout). Painting is done by the widget module
// (params/param_print_renderer.h), which installs itself as the
// ParameterPrinter the meter's print operation goes through.
//
//   printoutBlocks(set, model)            3640 variant, or 2930 (the 2930+ adds
//                                         only a taller fit for its outputs)
//   layoutPrintout(blocks, title, geom)   pages of positioned lines
//   printoutText(layout)                  the lines as text, pages separated
//                                         by a form-feed line
//   printParameters(set, model, title)    through the installed printer;
//                                         "Not able to connect to printer" when
//                                         none is installed
#include "params/parameter_set.h"

#include <QList>
#include <QString>
#include <QStringList>

// One block of lines printed together: a section, a path, the system, ...
struct PrintBlock {
    QStringList lines;
    int fitLines = 0;        // lines that must fit below y, else a new page first (0: no check)
    bool blankAfter = false; // one empty line after the block
};

QList<PrintBlock> printoutBlocks(const ParameterSet& set, ModelCode model);

// Geometry in printer units, as the device reports it.
struct PrintGeometry {
    int pageWidth = 0;
    int pageHeight = 0;
    int offsetLeft = 0;      // printable area's physical offsets
    int offsetTop = 0;
    int lineHeight = 0;      // height of "Ay" in the printing font
    int ayWidth = 0;         // width of "Ay"
};

struct PrintedLine {
    int x = 0;
    int y = 0;               // top of the line
    QString text;            // empty: an empty line (nothing is drawn)
};

struct PrintLayout {
    int leftMargin = 0;
    int topMargin = 0;
    int printableWidth = 0;
    int printableHeight = 0;
    int lineAdvance = 0;
    QList<QList<PrintedLine>> pages;
};

inline constexpr int PrintLineMaxChars = 119;

PrintLayout layoutPrintout(const QList<PrintBlock>& blocks, const QString& title, const PrintGeometry& geometry);

QString printoutText(const PrintLayout& layout);

class ParameterPrinter {
public:
    virtual ~ParameterPrinter() = default;
    // Lets the operator choose a printer and prints; false when nothing was printed.
    virtual bool print(const ParameterSet& set, ModelCode model, const QString& title) = 0;
};

// Installs the printer (not owned); nullptr removes it.
void setParameterPrinter(ParameterPrinter* printer);
bool printParameters(const ParameterSet& set, ModelCode model, const QString& title);
