/*
 * Lets the operator choose a baud rate and a parity from two boxes of radio buttons. One helper
 * fills both boxes and gives a button its place in the label list as its group id, so the index
 * passed in, the order on screen and the index read back are the same number. OK and Cancel just
 * end the dialog. The chosen indexes are read from the groups afterwards and change with the
 * buttons even if Cancel follows, so a caller has to look at the dialog result first.
 */
#include "link/serial_settings_dialog.h"
#include "widgets/help_key.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QButtonGroup* radioGroup(QWidget* owner, QGroupBox* box, const QStringList& labels, const QString& namePrefix, int checked)
{
    auto* group = new QButtonGroup(owner);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QRadioButton(labels[i], box);
        button->setObjectName(namePrefix + QString::number(i));
        group->addButton(button, i);
        layout->addWidget(button);
    }
    // An index outside the list selects the nearest end: with three labels, 7 checks id 2 and -1
    // checks id 0. One button is thus checked from the start, so checkedId() has an id to return.
    // The labels must not be empty, or there is no button to check.
    group->button(std::clamp(checked, 0, int(labels.size()) - 1))->setChecked(true);
    return group;
}
}

CSerialSettings::CSerialSettings(int baudIndex, int parityIndex, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Serial Settings"));
    installHelpKey(this, QStringLiteral("serial_settings"));
    setObjectName(QStringLiteral("SerialSettingsDialog"));
    auto* baudBox = new QGroupBox(QStringLiteral("Baud Rate"), this);
    auto* parityBox = new QGroupBox(QStringLiteral("Parity"), this);
    m_baud = radioGroup(this, baudBox, {QStringLiteral("  9600"), QStringLiteral("  19200"), QStringLiteral("  38400")},
                        QStringLiteral("baud"), baudIndex);
    m_parity = radioGroup(this, parityBox, {QStringLiteral("  None"), QStringLiteral("  Odd"), QStringLiteral("  Even")},
                          QStringLiteral("parity"), parityIndex);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(baudBox);
    row->addWidget(parityBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

int CSerialSettings::baudIndex() const { return m_baud->checkedId(); }
int CSerialSettings::parityIndex() const { return m_parity->checkedId(); }
