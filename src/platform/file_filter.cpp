/*
 * Splits the filter at '|' and rebuilds each description and pattern pair in Qt's form.
 */
#include "platform/file_filter.h"

#include <QRegularExpression>

QStringList qtFileFilters(const QString& systemFilter)
{
    QStringList result;
    const QStringList parts = systemFilter.split(QLatin1Char('|'));
    // "Text Files (*.cfg)|*.cfg||" splits into four parts; the two empty ones form the pair that
    // ends the loop. An unpaired last part is ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' ')).trimmed();
        if (description.isEmpty() && patterns.isEmpty())
            break; // the closing "||"
        // Dropping the description's own parentheses keeps the patterns from showing twice.
        static const QRegularExpression trailingParens(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
        description.remove(trailingParens);
        if (description.isEmpty())
            description = patterns;
        result.append(patterns.isEmpty() ? description : QStringLiteral("%1 (%2)").arg(description, patterns));
    }
    return result;
}

QString qtFileFilter(const QString& systemFilter)
{
    return qtFileFilters(systemFilter).join(QStringLiteral(";;"));
}
