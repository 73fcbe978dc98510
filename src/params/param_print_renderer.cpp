/*
 * Lays out a meter's parameters as pages of positioned lines and draws them on a printer, either a
 * PDF file or one chosen in a dialog. Both routes prepare a QPrinter and hand it to the same
 * drawing routine. Page measurements come from that printer with the same font used for drawing,
 * so line breaks and positions fit the device.
 */
#include "params/param_print_renderer.h"

#include "platform/host.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// Measuring and drawing both take the font from here; a different one in either place would make
// text overrun the computed positions.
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

PrintGeometry printerGeometry(QPrinter& printer)
{
    // Passing the printer makes the metrics use its resolution, so text sizes are in the same
    // pixels as the page rectangles below.
    const QFontMetrics fm(printingFont(), &printer);
    const int resolution = printer.resolution();
    const QRect full = printer.pageLayout().fullRectPixels(resolution);
    const QRect paint = printer.pageLayout().paintRectPixels(resolution);
    PrintGeometry g;
    g.pageWidth = full.width();
    g.pageHeight = full.height();
    g.offsetLeft = paint.left();
    g.offsetTop = paint.top();
    g.lineHeight = fm.height();
    g.ayWidth = fm.horizontalAdvance(QStringLiteral("Ay"));
    return g;
}

PrintLayout pdfPrintoutLayout(const ParameterSet& set, ModelCode model, const QString& title)
{
    // This printer is only measured; no painter is started on it, so nothing is printed.
    QPrinter printer(QPrinter::HighResolution);
    preparePdf(printer, QString());
    return layoutPrintout(printoutBlocks(set, model), title, printerGeometry(printer));
}

bool renderPrintout(QPrinter& printer, const ParameterSet& set, ModelCode model, const QString& title)
{
    // Set before painting begins, because the print job takes its name at that point.
    printer.setDocName(QStringLiteral("Meter Parameters"));
    QPainter painter;
    if (!printer.isValid() || !painter.begin(&printer)) {
        host().message(QStringLiteral("Not able to connect to printer"));
        return false;
    }
    const QFont font = printingFont();
    painter.setFont(font);
    const QFontMetrics fm(font, &printer);
    const PrintLayout layout = layoutPrintout(printoutBlocks(set, model), title, printerGeometry(printer));
    bool ok = true;
    for (qsizetype p = 0; p < layout.pages.size() && ok; ++p) {
        // begin() has already opened the first page, so three pages need two newPage() calls. A
        // failed call ends the loop before anything is drawn on that page.
        if (p > 0)
            ok = printer.newPage();
        for (const PrintedLine& line : layout.pages[p])
            if (!line.text.isEmpty())
                painter.drawText(QPoint(line.x, line.y + fm.ascent()), line.text);
    }
    // end() stands first so that it runs even after a failed page; the other order would skip it.
    ok = painter.end() && ok;
    return ok;
}

bool printParametersToPdf(const QString& pdfPath, const ParameterSet& set, ModelCode model, const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePdf(printer, pdfPath);
    return renderPrintout(printer, set, model, title);
}

bool DialogParameterPrinter::print(const ParameterSet& set, ModelCode model, const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    // The dialog writes the operator's choices into `printer`, which is declared first so that it
    // outlives the dialog.
    QPrintDialog dialog(&printer, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;   // no printer chosen: nothing printed, nothing said
    return renderPrintout(printer, set, model, title);
}
