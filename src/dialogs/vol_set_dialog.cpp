/*
 * Offers a tick box and a value field for each section and, on OK, passes the ticked values to the
 * meter. The constructor sets m_opened only when there is a meter, and run() shows the dialog only
 * then, which is why accept() uses m_meter without a test. Five rows are built for any model; on a
 * 3640 the fifth is hidden and accept() leaves it out.
 */
#include "dialogs/vol_set_dialog.h"
#include "dialogs/dialog_controls.h"
#include "meter/meter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

CVolSet::CVolSet(CMeter* meter, QWidget* parent) : QDialog(parent), m_meter(meter)
{
    setObjectName(QStringLiteral("VolSetDialog"));
    setWindowTitle(QStringLiteral("Set Volume"));
    auto* grid = new QGridLayout;
    for (int s = 0; s < 5; ++s) {
        m_boxes[size_t(s)] = new QCheckBox(QStringLiteral("Set Section %1 Volume to").arg(s + 1), this);
        m_boxes[size_t(s)]->setObjectName(QStringLiteral("setSection%1").arg(s + 1));
        m_values[size_t(s)] = dlgui::Edit(QStringLiteral("volume%1").arg(s + 1), this, 120);
        m_values[size_t(s)]->setEnabled(false);
        grid->addWidget(m_boxes[size_t(s)], s, 0);
        grid->addWidget(m_values[size_t(s)], s, 1);
        QLineEdit* edit = m_values[size_t(s)];
        // The field starts disabled like its unticked box, and from then on follows the box.
        connect(m_boxes[size_t(s)], &QCheckBox::toggled, edit, &QLineEdit::setEnabled);
    }
    auto* ok = dlgui::Button(QStringLiteral("OK"), QStringLiteral("okButton"), this);
    auto* cancel = dlgui::Button(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), this);
    ok->setDefault(true);
    auto* help = dlgui::HelpButton(QStringLiteral("set_volume"), this);
    auto* buttons = dlgui::ButtonRow({help}, {ok, cancel});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CVolSet::accept);
    connect(cancel, &QPushButton::clicked, this, &CVolSet::reject);

    // The widgets exist by now, but m_opened stays false on this return, so run() skips exec().
    if (!meter) {
        host().message(dlg::kNoMeterType);
        return;
    }
    const bool is3640 = meter->modelCode() == int(ModelCode::M3640);
    m_boxes[4]->setVisible(!is3640);
    m_values[4]->setVisible(!is3640);
    m_opened = true;
}

void CVolSet::run(CMeter* meter, QWidget* parent)
{
    CVolSet dialog(meter, parent);
    if (dialog.opened())
        dialog.exec();
}

void CVolSet::accept()
{
    const bool is3640 = m_meter->modelCode() == int(ModelCode::M3640);
    const int sections = is3640 ? 4 : 5;
    // Section numbers passed to the meter start at 0, so "Section 1" is 0. An unticked section
    // gets no call, whatever its field holds.
    for (int s = 0; s < sections; ++s)
        if (m_boxes[size_t(s)]->isChecked())
            m_meter->SetSectionVolume(s, dlg::ReadFieldFloat(m_values[size_t(s)]->text()));
    // Comes after the last volume is written, and also when no box was ticked.
    if (is3640)
        m_meter->ResumeMeter();
    QDialog::accept();
}
