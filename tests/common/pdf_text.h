#pragma once
// Reading printed output back: the text of a PDF (pdftotext) and its pages
// as comparable lines.
#include <QList>
#include <QString>
#include <QStringList>

// The PDF's text as pdftotext gives it (pages separated by form feeds);
// `layout` keeps the printed columns. Empty when pdftotext fails.
QString pdfText(const QString& pdf, bool layout = false);

// Non-empty lines of each page, blanks collapsed (pdftotext spaces words by
// position) and ligatures spelled out; trailing empty pages dropped.
QList<QStringList> pagesOf(const QString& text);
