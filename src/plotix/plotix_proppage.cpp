/*
 * Builds a fixed form of labels, fields and buttons, and a dialog that shows it as a single tab
 * above OK and Cancel. Every widget gets a Qt parent, which deletes it, so no pointers are kept.
 * No signal of the form is connected, and closing the dialog reads nothing back from it.
 */
#include "plotix/plotix_proppage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace plotix {

CPlotixPropPage::CPlotixPropPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlotixPropPage"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    auto* grid = new QGridLayout(this);
    // Lays out label, field and optional button in columns 0, 1 and 2; a null button leaves the
    // third column empty.
    auto row = [&](int r, const QString& label, QWidget* field, QPushButton* button) {
        grid->addWidget(new QLabel(label, this), r, 0);
        grid->addWidget(field, r, 1);
        if (button)
            grid->addWidget(button, r, 2);
    };
    row(0, QStringLiteral("Chart Title"), new QLineEdit(this), new QPushButton(QStringLiteral("Font"), this));
    row(1, QStringLiteral("Chart Color"), new QLineEdit(this), new QPushButton(QStringLiteral(". . ."), this));
    row(2, QStringLiteral("Background Color"), new QLineEdit(this), new QPushButton(QStringLiteral(". . ."), this));
    // A check box carries its own text, so it goes straight into the field column and bypasses the
    // row helper.
    grid->addWidget(new QCheckBox(QStringLiteral("Show Legend"), this), 3, 1);
    grid->addWidget(new QPushButton(QStringLiteral("Font"), this), 3, 2);
    auto* border = new QComboBox(this);
    border->addItems({QStringLiteral("No Border"), QStringLiteral("Bump"), QStringLiteral("Etched"),
                      QStringLiteral("Raised"), QStringLiteral("Sunken")});
    row(4, QStringLiteral("Border Style"), border, nullptr);
    grid->addWidget(new QCheckBox(QStringLiteral("Enable panning chart"), this), 5, 1);
    grid->addWidget(new QCheckBox(QStringLiteral("Enable zoom"), this), 6, 1);
}

// OK and Cancel both close the dialog and differ only in the result code that the caller gets.
CPlotixPropDialog::CPlotixPropDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Plotix Control Properties"));
    auto* tabs = new QTabWidget(this);
    tabs->addTab(new CPlotixPropPage(tabs), CPlotixPropPage::caption());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

}  // namespace plotix
