/*
 * Writes formatted numbers through the "text" property; a null pointer, unmatched name or
 * undeclared property gives false.
 */
#include "widgets/dialog_number.h"
#include "base/file_utils.h"

#include <QWidget>

bool SetWindowNumber(QWidget* field, double value)
{
    return field && field->setProperty("text", NumberText(value));
}

bool SetDlgItemNumber(QWidget* dialog, const QString& control, double value)
{
    return dialog && SetWindowNumber(dialog->findChild<QWidget*>(control), value);
}
