/*
 * Scales a picture to a page and draws it there. PrintPicture runs the replaceable chooser, checks
 * the printer and starts the painter before it asks PrintPlacement for a target measured from the
 * paper's edge.
 */
#include "widgets/window_print.h"

#include "platform/host.h"

#include <QDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

namespace {

PrinterChooser& printerChooser()
{
    // Built on first use; the reference returned below lets SetPrinterChooser replace it in place.
    static PrinterChooser chooser = [](QPrinter& printer) {
        QPrintDialog dialog(&printer, qobject_cast<QWidget*>(host().dialogParent()));
        return dialog.exec() == QDialog::Accepted;
    };
    return chooser;
}

} // namespace

QRectF PrintPlacement(int pageWidth, const QSize& picture)
{
    if (pageWidth <= 0 || picture.isEmpty())
        return {};
    // For a page 1000 wide and a picture of 400 by 300, the scale is 2 and the margin 100, giving
    // 800 by 600 at (100, 100).
    const double scale = 0.8 * pageWidth / picture.width();
    const double margin = 0.1 * pageWidth;
    return QRectF(margin, margin, picture.width() * scale, picture.height() * scale);
}

void SetPrinterChooser(PrinterChooser chooser)
{
    printerChooser() = std::move(chooser);
}

bool PrintPicture(const QImage& image, const QString& docName)
{
    if (image.isNull()) {
        host().message(QStringLiteral("Not able to allocate bitmap resource"));
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    // A cancelled choice ends quietly, unlike the failures below.
    if (!printerChooser()(printer))
        return false;
    if (!printer.isValid()) {
        host().message(QStringLiteral("Unable to find printer"));
        return false;
    }
    printer.setDocName(docName);
    QPainter painter;
    if (!painter.begin(&printer)) {
        host().message(QStringLiteral("Printing error occured. Unable to find printer."));
        return false;
    }
    const int pageWidth = printer.pageLayout().fullRectPixels(printer.resolution()).width();
    const QRectF target = PrintPlacement(pageWidth, image.size());
    // Painter coordinates start at the printable area; the margins count from the paper's edge.
    const QPoint paperOrigin = printer.pageLayout().paintRectPixels(printer.resolution()).topLeft();
    // If the printable area starts at (50, 50), a target at (100, 100) is drawn at (50, 50).
    painter.drawImage(target.translated(-paperOrigin), image);
    return painter.end();
}
