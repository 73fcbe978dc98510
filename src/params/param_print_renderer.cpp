/*
 * Paints the laid-out lines of a parameter set onto a print device or into a PDF. A printout
 * measures the target device, has layoutPrintout place the blocks with those measurements, and
 * lets paintPages draw the result page by page. The painter must have begun on the device before
 * paintPages runs, and paintPages ends it. Problems reach the operator through host() and the
 * caller as false.
 */
#include "params/param_print_renderer.h"

#include "base/save_file.h"
#include "platform/host.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// Measuring and painting both take the font from here; if they differed, line heights and the
// ascent would no longer match the layout.
QFont printingFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    return font;
}

void preparePdf(QPrinter& printer, const QString& path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
}

} // namespace

namespace {

// The full page gives the size, the corner of the paintable area the offsets. The resolution must
// be the device's own, so that page and font measures share one unit.
PrintGeometry geometryOf(QPagedPaintDevice& device, int resolution)
{
    const QFontMetrics fm(printingFont(), &device);
    const QRect full = device.pageLayout().fullRectPixels(resolution);
    const QRect paint = device.pageLayout().paintRectPixels(resolution);
    PrintGeometry g;
    g.pageWidth = full.width();
    g.pageHeight = full.height();
    g.offsetLeft = paint.left();
    g.offsetTop = paint.top();
    g.lineHeight = fm.height();
    g.ayWidth = fm.horizontalAdvance(QStringLiteral("Ay"));
    return g;
}

// Paints the pages into a device the painter has begun on.
bool paintPages(QPagedPaintDevice& device, QPainter& painter, int resolution, const ParameterSet& set,
                ModelCode model, const QString& title)
{
    const QFont font = printingFont();
    painter.setFont(font);
    const QFontMetrics fm(font, &device);
    const PrintLayout layout = layoutPrintout(printoutBlocks(set, model), title, geometryOf(device, resolution));
    bool ok = true;
    for (qsizetype p = 0; p < layout.pages.size() && ok; ++p) {
        // The painter starts on a first page, so a new one is requested from the second on; a
        // failed request ends the loop.
        if (p > 0)
            ok = device.newPage();
        // Lines are placed by their top edge, but drawText takes the baseline, hence the added
        // ascent.
        for (const PrintedLine& line : layout.pages[p])
            if (!line.text.isEmpty())
                painter.drawText(QPoint(line.x, line.y + fm.ascent()), line.text);
    }
    // end() comes first so that the painter is closed even after a failed page; its own failure
    // counts too.
    return painter.end() && ok;
}

} // namespace

PrintGeometry printerGeometry(QPrinter& printer) { return geometryOf(printer, printer.resolution()); }

PrintLayout pdfPrintoutLayout(const ParameterSet& set, ModelCode model, const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePdf(printer, QString());
    return layoutPrintout(printoutBlocks(set, model), title, printerGeometry(printer));
}

bool renderPrintout(QPrinter& printer, const ParameterSet& set, ModelCode model, const QString& title)
{
    printer.setDocName(QStringLiteral("Meter Parameters"));
    QPainter painter;
    if (!printer.isValid() || !painter.begin(&printer)) {
        host().message(QStringLiteral("Not able to connect to printer"));
        return false;
    }
    return paintPages(printer, painter, printer.resolution(), set, model, title);
}

bool printParametersToPdf(const QString& pdfPath, const ParameterSet& set, ModelCode model, const QString& title)
{
    // The PDF is made in memory on the PDF printer's pages and saved like
    // every other file, so a full disk cannot pass for a printed file.
    SaveFile file(pdfPath);
    // Opened before rendering, so an unusable path is reported before any page is made.
    if (!file.open()) {
        host().message(QStringLiteral("Error code %1 encountered opening file\n%2").arg(file.error()).arg(pdfPath));
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    preparePdf(printer, QString());
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the painter and the writer before bytes is read below.
        QPdfWriter pdf(&bytes);
        // Resolution and page layout are copied so the writer has the same pixel grid that
        // geometryOf is given.
        pdf.setResolution(printer.resolution());
        pdf.setPageLayout(printer.pageLayout());
        pdf.setTitle(QStringLiteral("Meter Parameters"));
        QPainter painter;
        if (!painter.begin(&pdf) || !paintPages(pdf, painter, printer.resolution(), set, model, title)) {
            host().message(QStringLiteral("Not able to connect to printer"));
            return false;
        }
    }
    if (!file.write(bytes.data()) || !file.commit()) {
        host().message(QStringLiteral("Error code %1 writing file\n%2").arg(file.error()).arg(pdfPath));
        return false;
    }
    return true;
}

bool DialogParameterPrinter::print(const ParameterSet& set, ModelCode model, const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;   // no printer chosen: nothing printed, nothing said
    return renderPrintout(printer, set, model, title);
}
