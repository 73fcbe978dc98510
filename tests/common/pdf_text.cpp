/*
 * Gets a PDF's text from pdftotext and cuts it into pages of cleaned lines.
 */
#include "common/pdf_text.h"
#include "common/program_run.h"

QString pdfText(const QString& pdf, bool layout)
{
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    // The dash sends the text to standard output, where r.out picks it up.
    args << pdf << QStringLiteral("-");
    const ProgramRun r = runExecutable(QStringLiteral("pdftotext"), args, {}, 30000);
    return r.exitCode == 0 ? r.out : QString();
}

QList<QStringList> pagesOf(const QString& text)
{
    QList<QStringList> pages;
    for (const QString& page : text.split(QLatin1Char('\f'))) {
        QStringList lines;
        for (const QString& line : page.split(QLatin1Char('\n'))) {
            // pdftotext hands back the font's ligatures (U+FB00...) as such.
            const QString s = line.normalized(QString::NormalizationForm_KC).simplified();
            if (!s.isEmpty())
                lines << s;
        }
        pages << lines;
    }
    // A closing form feed leaves an empty page after the split. Blank pages in the middle stay, so
    // page indexes hold.
    while (!pages.isEmpty() && pages.last().isEmpty())
        pages.removeLast();
    return pages;
}
