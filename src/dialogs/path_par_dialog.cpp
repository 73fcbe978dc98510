#include "dialogs/path_par_dialog.h"
#include "base/file_utils.h"
#include "dialogs/custom_dialog.h"
#include "dialogs/dialog_controls.h"
#include "dialogs/record_access.h"
#include "meter/meter.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace pathrules;

CPathPar::CPathPar(CMeter* meter, int32_t pathMask, QWidget* parent)
    : QDialog(parent), m_meter(meter), m_mask(pathMask), m_list(StartFolder() + QStringLiteral("/transducers.set"))
{
    setObjectName(QStringLiteral("PathParDialog"));
    setWindowTitle(TitleOf(1));
    if (meter)
        m_family = familyOf(static_cast<ModelCode>(meter->modelCode()));

    // ---- controls ----
    auto* pathBox = new QGroupBox(QStringLiteral(" Path "), this);
    auto* pathGrid = new QGridLayout(pathBox);
    m_pathGroup = new QButtonGroup(this);
    for (int p = 0; p < PathCount; ++p) {
        m_radios[size_t(p)] = dlgui::Radio(QString::number(p + 1), QStringLiteral("path%1").arg(p + 1), pathBox);
        m_pathGroup->addButton(m_radios[size_t(p)], p);
        pathGrid->addWidget(m_radios[size_t(p)], p / 5, p % 5);
    }
    m_length = dlgui::Edit(QStringLiteral("pathLength"), this);
    m_angle = dlgui::Edit(QStringLiteral("pathAngle"), this);
    m_weight = dlgui::Edit(QStringLiteral("pathWeight"), this);
    m_elevation = dlgui::Edit(QStringLiteral("pathElevation"), this);
    m_maxBad = dlgui::Edit(QStringLiteral("maxBadMeasurements"), this);
    m_maxChange = dlgui::Edit(QStringLiteral("maxVelocityChange"), this);
    m_maxVelocity = dlgui::Edit(QStringLiteral("maxVelocity"), this);

    auto* transducerBox = new QGroupBox(QStringLiteral(" Transducer Model "), this);
    m_transducer = dlgui::List({}, QStringLiteral("transducerModel"), transducerBox);
    m_frequencyText = dlgui::Label(QString(), transducerBox, QStringLiteral("frequencyText"));
    m_delayText = dlgui::Label(QString(), transducerBox, QStringLiteral("delayText"));
    m_edit = dlgui::Button(QStringLiteral("Edit"), QStringLiteral("transducerEdit"), transducerBox);
    m_new = dlgui::Button(QStringLiteral("New"), QStringLiteral("transducerNew"), transducerBox);
    auto* tg = new QGridLayout(transducerBox);
    tg->addWidget(m_transducer, 0, 0, 1, 2);
    tg->addWidget(m_frequencyText, 1, 0, 1, 2);
    tg->addWidget(m_delayText, 2, 0, 1, 2);
    tg->addWidget(m_edit, 3, 0);
    tg->addWidget(m_new, 3, 1);

    m_send = dlgui::Button(QStringLiteral("Send"), QStringLiteral("sendButton"), this);
    m_receive = dlgui::Button(QStringLiteral("Receive"), QStringLiteral("receiveButton"), this);
    m_apply = dlgui::Button(QStringLiteral("Apply"), QStringLiteral("applyButton"), this);
    auto* ok = dlgui::Button(QStringLiteral("OK"), QStringLiteral("okButton"), this);
    auto* cancel = dlgui::Button(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), this);
    ok->setDefault(true);
    auto* help = dlgui::HelpButton(QStringLiteral("path_parameters"), this);

    auto* fields = new QGridLayout;
    int row = 0;
    for (auto [label, edit] : {std::pair{"Path Length", m_length}, std::pair{"Path Angle", m_angle},
                               std::pair{"Path Weight", m_weight}, std::pair{"Path Elevation", m_elevation},
                               std::pair{"Maximum Bad Measurements", m_maxBad},
                               std::pair{"Maximum Allowable Change in Velocity", m_maxChange},
                               std::pair{"Maximum Allowable Velocity", m_maxVelocity}}) {
        fields->addWidget(dlgui::Label(QString::fromLatin1(label), this), row, 0);
        fields->addWidget(edit, row, 1);
        ++row;
    }
    auto* right = new QVBoxLayout;
    right->addWidget(pathBox);
    right->addWidget(transducerBox);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(fields);
    columns->addLayout(right);
    auto* buttons = dlgui::ButtonRow({m_send, m_receive, help}, {m_apply, ok, cancel});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // ---- opening ----
    if (!meter) {
        host().message(dlg::kNoMeterType);
        return;
    }
    m_listDamaged = !m_list.count().has_value();
    if (m_listDamaged)
        host().message(m_list.damagedText());
    fillTransducers(0);
    m_meter->GetSystemParams(&m_sys, sizeof m_sys, false);
    m_meter->GetMeterInfo(&m_info, sizeof m_info, false);
    GetRecords(*m_meter, m_paths.data(), PathCount);
    int first = -1;
    for (int p = 0; p < PathCount; ++p) {
        const bool enabled = pathInMask(m_mask, p);
        m_radios[size_t(p)]->setEnabled(enabled);
        if (!enabled)
            continue;
        if (first < 0)
            first = p;
        if (m_info.InfoValid)
            m_info.PathWords[p] = TransducerListFile::lookup(m_entries, m_family, m_paths[size_t(p)].Freq,
                                                             m_paths[size_t(p)].SigDelay);
    }
    m_current = first < 0 ? 0 : first;
    showPath();
    m_radios[size_t(m_current)]->setChecked(true);
    m_apply->setEnabled(false);
    const bool connected = meter->IsConnected();
    m_send->setVisible(connected);
    m_receive->setVisible(connected);
    m_initialized = true;
    m_opened = true;

    for (QLineEdit* e : {m_length, m_angle, m_weight, m_elevation, m_maxBad, m_maxChange, m_maxVelocity})
        connect(e, &QLineEdit::textEdited, this, [this] { m_apply->setEnabled(true); });
    connect(m_transducer, &QComboBox::activated, this, [this] {
        showTransducerTexts();
        m_apply->setEnabled(true);
    });
    connect(m_pathGroup, &QButtonGroup::idClicked, this, &CPathPar::choosePath);
    connect(m_edit, &QPushButton::clicked, this, &CPathPar::editTransducer);
    connect(m_new, &QPushButton::clicked, this, &CPathPar::newTransducer);
    connect(m_apply, &QPushButton::clicked, this, [this] { storeAll(); });
    connect(ok, &QPushButton::clicked, this, &CPathPar::accept);
    connect(cancel, &QPushButton::clicked, this, &CPathPar::reject);
    connect(m_send, &QPushButton::clicked, this, [this] { transfer(true); });
    connect(m_receive, &QPushButton::clicked, this, [this] { transfer(false); });
}

bool CPathPar::run(CMeter* meter, int32_t pathMask, QWidget* parent)
{
    return dlgui::RunModal<CPathPar>(meter, pathMask, parent);
}

void CPathPar::fillTransducers(int select)
{
    m_entries = m_listDamaged ? QVector<TransducerEntry>{} : m_list.entries();
    m_transducer->clear();
    m_transducer->addItem(TransducerListFile::kUnknown);
    for (const TransducerEntry& e : m_entries)
        m_transducer->addItem(e.model);
    m_transducer->setCurrentIndex(select >= 0 && select < m_transducer->count() ? select : 0);
    m_new->setEnabled(!m_listDamaged);
}

void CPathPar::showTransducerTexts()
{
    const int index = m_transducer->currentIndex();
    std::optional<TransducerEntry> e;
    if (index == 0)
        e = OwnValues(m_family, m_paths[size_t(m_current)]);
    else if (index > 0 && index <= m_entries.size())
        e = m_entries[index - 1];
    m_frequencyText->setText(FrequencyText(e));
    m_delayText->setText(DelayText(e));
    m_edit->setEnabled(index > 0 && !m_listDamaged);
}

void CPathPar::showPath()
{
    const PathParams& p = m_paths[size_t(m_current)];
    m_shown = EditsOf(p, m_shown);
    m_length->setText(m_shown.length);
    m_angle->setText(m_shown.angle);
    m_weight->setText(m_shown.weight);
    m_elevation->setText(m_shown.elevation);
    m_maxBad->setText(m_shown.maxBadMeasures);
    m_maxChange->setText(m_shown.maxVelocityChange);
    m_maxVelocity->setText(m_shown.maxVelocity);
    m_transducer->setCurrentIndex(
        TransducerOf(m_info.PathWords[m_current], int(m_entries.size()), m_entries, m_family, p));
    showTransducerTexts();
    setWindowTitle(TitleOf(m_current + 1));
}

PathEdits CPathPar::edits() const
{
    PathEdits e;
    e.length = m_length->text();
    e.angle = m_angle->text();
    e.weight = m_weight->text();
    e.elevation = m_elevation->text();
    e.maxBadMeasures = m_maxBad->text();
    e.maxVelocityChange = m_maxChange->text();
    e.maxVelocity = m_maxVelocity->text();
    return e;
}

bool CPathPar::keepCurrent()
{
    const int index = m_transducer->currentIndex();
    std::optional<TransducerEntry> entry;
    if (index > 0 && index <= m_entries.size())
        entry = m_entries[index - 1];
    if (const auto refused = Keep(m_family, edits(), index, entry, m_paths[size_t(m_current)])) {
        host().message(*refused);
        return false;
    }
    m_info.PathWords[m_current] = index;
    return true;
}

void CPathPar::choosePath(int path)
{
    if (path == m_current)
        return;
    if (!keepCurrent()) {
        m_radios[size_t(m_current)]->setChecked(true);
        return;
    }
    m_current = path;
    // A kept path with changes still waits for Apply or OK.
    showPath();
}

bool CPathPar::storeAll()
{
    if (!keepCurrent()) {
        m_radios[size_t(m_current)]->setChecked(true);
        return false;
    }
    m_info.InfoValid = 0;
    m_meter->SetMeterInfo(&m_info, sizeof m_info, false);
    PutRecords(*m_meter, m_paths.data(), PathCount);
    m_apply->setEnabled(false);
    return true;
}

void CPathPar::accept()
{
    if (m_apply->isEnabled())
        storeAll();
    QDialog::accept();
}

void CPathPar::transfer(bool send)
{
    // The path goes out even when it could not be kept.
    if (send)
        keepCurrent();
    const QString status = QStringLiteral("Transferring Path %1 parameters").arg(m_current + 1);
    if (TransferRecord(*m_meter, m_current, m_paths[size_t(m_current)], send, status, kSendFailed, kGetFailed) &&
        !send)
        showPath();
}

void CPathPar::editTransducer()
{
    const int index = m_transducer->currentIndex();
    if (index < 1 || m_listDamaged)
        return;
    CCustomDlg dialog(CCustomDlg::EditTransducer, m_list.path(), 0, 0, 0, index, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    fillTransducers(index);
    showTransducerTexts();
}

void CPathPar::newTransducer()
{
    if (m_listDamaged)
        return;
    CCustomDlg dialog(CCustomDlg::NewTransducer, m_list.path(), 0, 0, 0, 0, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    fillTransducers(dialog.transducer());
    showTransducerTexts();
    m_apply->setEnabled(true);
}
