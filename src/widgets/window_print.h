#pragma once
// Printing a window's picture on one page, as the live and record windows'
// "Print" buttons do.
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <functional>

class QPrinter;

// Where a picture of `picture` pixels goes on a page `pageWidth` pixels wide:
// 80 % of the page width, margins of 10 % of it at the left and top. The
// scale is a real number, so a window wider than the page still prints.
QRectF PrintPlacement(int pageWidth, const QSize& picture);

// Chooses and prepares the printer; false when cancelled. The program shows
// the print dialog; tests print to a PDF file.
using PrinterChooser = std::function<bool(QPrinter&)>;
void SetPrinterChooser(PrinterChooser chooser);

// Prints the picture as document `docName`; every failure is shown to the
// operator. False when cancelled or failed.
bool PrintPicture(const QImage& image, const QString& docName);
