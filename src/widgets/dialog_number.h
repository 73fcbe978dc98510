#pragma once
// Numbers shown in dialog fields: "%f", trimmed when it ends in a digit or ".".
class QWidget;
class QString;

// Sets the text of the dialog's child named `control`; false when there is none.
bool SetDlgItemNumber(QWidget* dialog, const QString& control, double value);
// The same for a given field (anything with a "text" property).
bool SetWindowNumber(QWidget* field, double value);
