// The control's property page, "General", and the frame that shows it.
// The page is informational: none of its controls is bound to a property.
#pragma once
#include <QDialog>
#include <QWidget>

namespace plotix {

class CPlotixPropPage : public QWidget {
    Q_OBJECT
public:
    explicit CPlotixPropPage(QWidget* parent = nullptr);
    static QString caption() { return QStringLiteral("General"); }
};

class CPlotixPropDialog : public QDialog {
    Q_OBJECT
public:
    explicit CPlotixPropDialog(QWidget* parent = nullptr);
};

}  // namespace plotix
