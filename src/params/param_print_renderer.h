#pragma once
// Paints the parameter printout through QPrinter: a real printer chosen in
// the print dialog, or a PDF file. Page geometry and the "Ay" metrics come
// from the device, the font is Arial at 10 points (Qt's font matching finds
// a stand-in where Arial is missing), the document is "Meter Parameters".
//
//   renderPrintout(printer, set, model, title)  into a prepared QPrinter;
//       "Not able to connect to printer" when the device cannot be opened
//   printParametersToPdf(path, set, model, title)  made in memory, saved
//       through SaveFile: "Error code %d encountered opening file\n%s" or
//       "Error code %d writing file\n%s" when the file cannot be written
//   printerGeometry(printer)                    page size, offsets and the
//       font's "Ay" metrics in the printer's units
//   pdfPrintoutLayout(set, model, title)        the pages a PDF printout gets
//   DialogParameterPrinter                      the ParameterPrinter the
//       application installs: the print dialog, then renderPrintout
#include "params/param_printout.h"

class QPrinter;
class QWidget;

bool renderPrintout(QPrinter& printer, const ParameterSet& set, ModelCode model, const QString& title);
PrintGeometry printerGeometry(QPrinter& printer);
PrintLayout pdfPrintoutLayout(const ParameterSet& set, ModelCode model, const QString& title);
bool printParametersToPdf(const QString& pdfPath, const ParameterSet& set, ModelCode model, const QString& title);

class DialogParameterPrinter : public ParameterPrinter {
public:
    explicit DialogParameterPrinter(QWidget* parent = nullptr) : m_parent(parent) {}
    bool print(const ParameterSet& set, ModelCode model, const QString& title) override;

private:
    QWidget* m_parent;
};
