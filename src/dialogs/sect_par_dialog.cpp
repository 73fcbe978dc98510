/*
 * Edits a meter's section records one section at a time, working on copies that reach the meter
 * object only through storeAll. showSection moves the current record into the controls, readBack
 * moves the controls into the record, and applyEnabling works out what is shown and enabled.
 * readBack must run before m_current changes or a record is redrawn, or typed values are lost.
 * Path and level ticks, the integration choice and the Manning switch bypass readBack: their click
 * handlers update the copies at once. The enabled state of Apply doubles as the mark for unsaved
 * changes.
 */
#include "dialogs/sect_par_dialog.h"
#include "base/file_utils.h"
#include "dialogs/dialog_controls.h"
#include "dialogs/record_access.h"
#include "dialogs/level_par_dialog.h"
#include "dialogs/path_par_dialog.h"
#include "dialogs/section_rules.h"
#include "meter/meter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace sectrules;

namespace {

// Ties a number field to its record member through a member pointer, so that showSection and
// readBack can handle all of them in one loop. The name becomes the edit's object name, and with
// "Label" added that of its label.
struct FieldDef {
    const char* label;
    const char* name;
    float SectionParams::*member;
};

// The row order must agree with the Field values: m_labels and m_edits are filled in this order
// and then indexed by Field, as in m_edits[PipeArea]. A row out of place would grey out or read
// the wrong number.
constexpr FieldDef kFields[] = {
    {"Pipe Area", "pipeArea", &SectionParams::PipeArea},
    {"Bottom Friction Coef.", "bottomFriction", &SectionParams::BottomFrict},
    {"Minimum Submersion", "minSubmersion", &SectionParams::MinSubmersion},
    {"Top Weight", "topWeight", &SectionParams::TopWeight},
    {"Low Flow Cuttoff", "lowFlowCutoff", &SectionParams::LowFlowCutoff},
    {"Temperature Correction", "tempCorrection", &SectionParams::TempCorrection},
    {"Manning Roughness", "manningRoughness", &SectionParams::Manning_n},
    {"Manning Slope", "manningSlope", &SectionParams::ManningSlope},
    {"Manning Max Level", "manningMax", &SectionParams::ManningMax},
    {"Manual Level", "manualLevel", &SectionParams::LevelManualVal},
    {"Level Full", "levelFull", &SectionParams::SurchargeLevel},
    {"Low Level Cutoff", "lowLevelCutoff", &SectionParams::LevelLow},
    {"Volume Initial Value", "volumeInitial", &SectionParams::SectionVolume},
};
constexpr const char* kFormat = "%f";

}  // namespace

// Builds the controls, loads the records, fills the controls and connects the signals, in that
// order, so the first fill triggers no handler. Without a meter it stops after the layout with a
// message: m_opened is not set, m_sections is not sized and no button is connected.
CSectPar::CSectPar(CMeter* meter, QWidget* parent) : QDialog(parent), m_meter(meter)
{
    setObjectName(QStringLiteral("SectParDialog"));
    setWindowTitle(QStringLiteral("Section Parameters"));
    if (meter)
        m_model = static_cast<ModelCode>(meter->modelCode());
    m_sectionCount = SectionsOf(m_model);
    const int levels = LevelInputsOf(m_model);

    // ---- controls ----
    auto* sectionBox = new QGroupBox(QStringLiteral(" Section "), this);
    auto* sectionRow = new QHBoxLayout(sectionBox);
    m_sectionGroup = new QButtonGroup(this);
    // Radios are made for the largest model, and applyEnabling hides the surplus. The button id is
    // the section index from 0, which idClicked passes straight to chooseSection.
    for (int s = 0; s < MaxSections; ++s) {
        m_sectionRadios[size_t(s)] = dlgui::Radio(QStringLiteral(" %1").arg(s + 1), QStringLiteral("section%1").arg(s + 1), sectionBox);
        m_sectionGroup->addButton(m_sectionRadios[size_t(s)], s);
        sectionRow->addWidget(m_sectionRadios[size_t(s)]);
    }

    auto* numbers = new QGridLayout;
    for (int f = 0; f < FieldCount; ++f) {
        m_labels[size_t(f)] = dlgui::Label(QString::fromLatin1(kFields[f].label), this,
                                           QString::fromLatin1(kFields[f].name) + QStringLiteral("Label"));
        m_edits[size_t(f)] = dlgui::Edit(QString::fromLatin1(kFields[f].name), this);
        numbers->addWidget(m_labels[size_t(f)], f, 0);
        numbers->addWidget(m_edits[size_t(f)], f, 1);
    }

    auto* layerBox = new QGroupBox(QStringLiteral(" Layers "), this);
    auto* layerColumn = new QVBoxLayout(layerBox);
    auto* layerGrid = new QGridLayout;
    // Rows count up from the bottom: the header stays on top of the shown ones.
    layerColumn->addStretch();
    layerColumn->addLayout(layerGrid);
    layerGrid->addWidget(dlgui::Label(QStringLiteral("Width"), layerBox), 0, 1);
    layerGrid->addWidget(dlgui::Label(QStringLiteral("Elevation"), layerBox), 0, 2);
    for (int l = 0; l < LayerCount; ++l) {
        // Row 1 at the bottom.
        const int gridRow = LayerCount - l;
        m_rowLabels[size_t(l)] = dlgui::Label(QString::number(l + 1), layerBox, QStringLiteral("layerRow%1").arg(l + 1));
        m_widths[size_t(l)] = dlgui::Edit(QStringLiteral("width%1").arg(l + 1), layerBox, 70);
        m_elevations[size_t(l)] = dlgui::Edit(QStringLiteral("elevation%1").arg(l + 1), layerBox, 70);
        m_widths[size_t(l)]->setAccessibleName(QStringLiteral("Width %1").arg(l + 1));
        m_elevations[size_t(l)]->setAccessibleName(QStringLiteral("Elevation %1").arg(l + 1));
        layerGrid->addWidget(m_rowLabels[size_t(l)], gridRow, 0);
        layerGrid->addWidget(m_widths[size_t(l)], gridRow, 1);
        layerGrid->addWidget(m_elevations[size_t(l)], gridRow, 2);
    }
    m_layersLabel = dlgui::Label(QStringLiteral("Number of Layers"), layerBox, QStringLiteral("layersLabel"));
    m_layers = dlgui::Spin(kLayersRange, QStringLiteral("numberOfLayers"), layerBox);
    m_layersButton = dlgui::Button(QStringLiteral("Layers"), QStringLiteral("layersButton"), layerBox);
    // The layer rows take grid rows 1 to LayerCount below the header in row 0, so the count and
    // the button go into the two rows beneath them.
    layerGrid->addWidget(m_layersLabel, LayerCount + 1, 0, 1, 2);
    layerGrid->addWidget(m_layers, LayerCount + 1, 2);
    layerGrid->addWidget(m_layersButton, LayerCount + 2, 0, 1, 3);

    auto* pathBox = new QGroupBox(QStringLiteral(" Path Enable "), this);
    auto* pathGrid = new QGridLayout(pathBox);
    for (int p = 0; p < PathCount; ++p) {
        m_pathBoxes[size_t(p)] = new QCheckBox(QString::number(p + 1), pathBox);
        m_pathBoxes[size_t(p)]->setObjectName(QStringLiteral("path%1").arg(p + 1));
        // Five boxes to a row: p = 7 lands in row 1, column 2. The Configure button sits in row 2,
        // which leaves room for ten boxes.
        pathGrid->addWidget(m_pathBoxes[size_t(p)], p / 5, p % 5);
    }
    m_pathConfigure = dlgui::Button(QStringLiteral("Configure"), QStringLiteral("pathConfigure"), pathBox);
    pathGrid->addWidget(m_pathConfigure, 2, 0, 1, 5);

    auto* levelBox = new QGroupBox(QStringLiteral(" Level Inputs "), this);
    auto* levelGrid = new QGridLayout(levelBox);
    for (int l = 0; l < MaxLevels; ++l) {
        m_levelBoxes[size_t(l)] = new QCheckBox(QString::number(l + 1), levelBox);
        m_levelBoxes[size_t(l)]->setObjectName(QStringLiteral("level%1").arg(l + 1));
        levelGrid->addWidget(m_levelBoxes[size_t(l)], l / 4, l % 4);
        // The number of inputs depends on the model alone, so visibility is settled here once;
        // applyEnabling changes only whether the boxes are enabled.
        m_levelBoxes[size_t(l)]->setVisible(l < levels);
    }
    m_levelConfigure = dlgui::Button(QStringLiteral("Configure"), QStringLiteral("levelConfigure"), levelBox);
    levelGrid->addWidget(m_levelConfigure, 2, 0, 1, 4);

    auto* integrationBox = new QGroupBox(QStringLiteral(" Surcharged Integration "), this);
    m_trapezoidal = dlgui::Radio(QStringLiteral("Trapezoidal Integration"), QStringLiteral("trapezoidal"), integrationBox);
    m_pipeIntegration = dlgui::Radio(QStringLiteral("Pipe Integration"), QStringLiteral("pipeIntegration"), integrationBox);
    m_integrationGroup = new QButtonGroup(this);
    // The ids are the values stored in TrapPipeIntegration: the click handler copies the id into
    // the record unchanged.
    m_integrationGroup->addButton(m_trapezoidal, 0);
    m_integrationGroup->addButton(m_pipeIntegration, 1);
    auto* integrationLayout = new QVBoxLayout(integrationBox);
    integrationLayout->addWidget(m_trapezoidal);
    integrationLayout->addWidget(m_pipeIntegration);

    m_learn = new QCheckBox(QStringLiteral("Learn Path Ratios"), this);
    m_learn->setObjectName(QStringLiteral("learnPathRatios"));
    m_manualOverride = new QCheckBox(QStringLiteral("Manual Level Override"), this);
    m_manualOverride->setObjectName(QStringLiteral("manualLevelOverride"));
    m_useManning = new QCheckBox(QStringLiteral("Use Manning"), this);
    m_useManning->setObjectName(QStringLiteral("useManning"));
    m_minGoodPaths = dlgui::Spin(kMinGoodPathsRange, QStringLiteral("minGoodPaths"), this);

    m_send = dlgui::Button(QStringLiteral("Send"), QStringLiteral("sendButton"), this);
    m_receive = dlgui::Button(QStringLiteral("Receive"), QStringLiteral("receiveButton"), this);
    m_apply = dlgui::Button(QStringLiteral("Apply"), QStringLiteral("applyButton"), this);
    auto* ok = dlgui::Button(QStringLiteral("OK"), QStringLiteral("okButton"), this);
    auto* cancel = dlgui::Button(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), this);
    ok->setDefault(true);
    auto* help = dlgui::HelpButton(QStringLiteral("section_parameters"), this);

    // ---- layout ----
    auto* goodPaths = new QHBoxLayout;
    goodPaths->addWidget(dlgui::Label(QStringLiteral("Minimum Good Paths"), this));
    goodPaths->addWidget(m_minGoodPaths);
    goodPaths->addStretch();

    auto* middle = new QVBoxLayout;
    middle->addWidget(pathBox);
    middle->addWidget(levelBox);
    middle->addLayout(goodPaths);
    middle->addWidget(integrationBox);
    middle->addWidget(m_learn);
    middle->addWidget(m_manualOverride);
    middle->addWidget(m_useManning);
    middle->addStretch();

    auto* columns = new QHBoxLayout;
    columns->addLayout(numbers);
    columns->addLayout(middle);
    columns->addWidget(layerBox);

    auto* buttons = dlgui::ButtonRow({m_send, m_receive, help}, {m_apply, ok, cancel});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sectionBox);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // ---- opening ----
    if (!meter) {
        host().message(dlg::kNoMeterType);
        return;
    }
    // Both vectors are sized before anything indexes them with m_current or a section number.
    m_sections.assign(size_t(m_sectionCount), SectionParams{});
    m_localManning.assign(size_t(m_sectionCount), false);
    m_meter->GetMeterInfo(&m_info, sizeof m_info, false);
    m_meter->GetSystemParams(&m_sys, sizeof m_sys, false);
    for (int s = 0; s < m_sectionCount; ++s) {
        m_meter->GetSectionParams(&m_sections[size_t(s)], sizeof(SectionParams), s, false);
        // Starting value of the Manning switch for sections that have no word in ManningInUse: a
        // Manning maximum other than 0 counts as in use. It is filled for each section, but
        // useManning consults it only where ManningWordOf finds no word.
        m_localManning[size_t(s)] = m_sections[size_t(s)].ManningMax != 0.0f;
    }
    // Must be set before showSection and applyEnabling, which both index the records with it.
    m_current = FirstSection(m_sections.data(), m_sectionCount);
    m_sectionRadios[size_t(m_current)]->setChecked(true);
    setWindowTitle(QStringLiteral("Section %1 Parameters").arg(m_current + 1));
    showSection();
    applyEnabling();
    m_initialized = true;
    // Apply starts disabled because the controls now equal the records; accept would otherwise
    // store without a change.
    m_apply->setEnabled(false);
    // The connection is checked only on opening; Send and Receive keep this visibility while the
    // dialog is up.
    const bool connected = meter->IsConnected();
    m_send->setVisible(connected);
    m_receive->setVisible(connected);
    m_opened = true;

    // ---- changes ----
    for (QLineEdit* e : m_edits)
        connect(e, &QLineEdit::textEdited, this, [this] { changed(); });
    // textEdited is emitted for typing, not for text set by the program, so redrawing a section
    // doesn't count as a change. The same holds for clicked on the check boxes.
    for (int l = 0; l < LayerCount; ++l) {
        connect(m_widths[size_t(l)], &QLineEdit::textEdited, this, [this] { changed(); });
        connect(m_elevations[size_t(l)], &QLineEdit::textEdited, this, [this] { changed(); });
    }
    for (int p = 0; p < PathCount; ++p)
        connect(m_pathBoxes[size_t(p)], &QCheckBox::clicked, this, [this, p](bool on) {
            SectionParams& sec = m_sections[size_t(m_current)];
            // Bit p stands for path p + 1. With PathEnable 5 (paths 1 and 3), ticking path 2 gives
            // 5 | 2 = 7, and clearing path 1 then gives 7 & ~1 = 6. The record has to be updated
            // before applyEnabling, which reads it, and readBack doesn't collect these boxes
            // later.
            sec.PathEnable = on ? (sec.PathEnable | (1 << p)) : (sec.PathEnable & ~(1 << p));
            applyEnabling();
            changed();
        });
    for (int l = 0; l < MaxLevels; ++l)
        connect(m_levelBoxes[size_t(l)], &QCheckBox::clicked, this, [this, l](bool on) {
            SectionParams& sec = m_sections[size_t(m_current)];
            // Handled like the path bits: the mask must be current for applyEnabling and for the
            // level Configure button, which passes it on.
            sec.LevelEnable = on ? (sec.LevelEnable | (1 << l)) : (sec.LevelEnable & ~(1 << l));
            applyEnabling();
            changed();
        });
    connect(m_useManning, &QCheckBox::clicked, this, [this](bool on) {
        // Set first, since applyEnabling asks useManning() and not the check box.
        setUseManning(on);
        applyEnabling();
        changed();
    });
    connect(m_integrationGroup, &QButtonGroup::idClicked, this, [this](int id) {
        m_sections[size_t(m_current)].TrapPipeIntegration = id;
        changed();
    });
    // The tick is not put in the record here: applyEnabling reads the box itself, and readBack
    // stores it later.
    connect(m_manualOverride, &QCheckBox::clicked, this, [this] {
        applyEnabling();
        changed();
    });
    connect(m_learn, &QCheckBox::clicked, this, [this] { changed(); });
    // Unlike clicked, valueChanged is also emitted when showSection calls setValue; changed()
    // ignores it then because m_filling is set.
    connect(m_minGoodPaths, &QSpinBox::valueChanged, this, [this] { changed(); });
    connect(m_layers, &QSpinBox::valueChanged, this, [this] {
        // While a section is being filled the controls still mix old and new values. Each caller
        // of showSection runs applyEnabling afterwards, so nothing is missed by leaving here.
        if (m_filling)
            return;
        applyEnabling();
        changed();
    });
    connect(m_sectionGroup, &QButtonGroup::idClicked, this, &CSectPar::chooseSection);
    connect(m_layersButton, &QPushButton::clicked, this, &CSectPar::layers);
    connect(m_pathConfigure, &QPushButton::clicked, this, [this] {
        // Passes the mask from the working copy, so ticks that have not been applied yet are
        // included.
        CPathPar::run(m_meter, m_sections[size_t(m_current)].PathEnable, this);
    });
    connect(m_levelConfigure, &QPushButton::clicked, this, [this] {
        CLevelPar::run(m_meter, m_sections[size_t(m_current)].LevelEnable, this);
    });
    connect(m_apply, &QPushButton::clicked, this, &CSectPar::storeAll);
    connect(ok, &QPushButton::clicked, this, &CSectPar::accept);
    connect(cancel, &QPushButton::clicked, this, &CSectPar::reject);
    connect(m_send, &QPushButton::clicked, this, [this] { transfer(true); });
    connect(m_receive, &QPushButton::clicked, this, [this] { transfer(false); });
}

bool CSectPar::run(CMeter* meter, QWidget* parent)
{
    return dlgui::RunModal<CSectPar>(meter, parent);
}

void CSectPar::changed()
{
    // Ignores signals raised while the controls are filled by the program, so that only user
    // changes enable Apply.
    if (m_initialized && !m_filling)
        m_apply->setEnabled(true);
}

bool CSectPar::useManning() const
{
    // Some sections keep the switch in a word of the meter info, the rest in m_localManning. This
    // method and setUseManning must make the same choice, or the box would show a state other than
    // the one last set.
    if (const auto word = ManningWordOf(m_current))
        return m_info.ManningInUse[*word] != 0;
    return m_localManning[size_t(m_current)];
}

void CSectPar::setUseManning(bool on)
{
    // Changes only the dialog's copy of the meter info; the meter object gets it in storeAll.
    if (const auto word = ManningWordOf(m_current))
        m_info.ManningInUse[*word] = on ? 1 : 0;
    else
        m_localManning[size_t(m_current)] = on;
}

// Redraws every control from the current record and overwrites whatever was typed, so callers that
// want to keep the edits run readBack first. Visibility and enabling are not touched;
// applyEnabling has to follow.
void CSectPar::showSection()
{
    const SectionParams& sec = m_sections[size_t(m_current)];
    // Keeps the spin boxes' valueChanged handlers quiet until the whole section is in place.
    m_filling = true;
    for (int f = 0; f < FieldCount; ++f)
        dlgui::Show(m_edits[size_t(f)], dlg::FieldText(sec.*(kFields[f].member), kFormat));
    for (int l = 0; l < LayerCount; ++l) {
        dlgui::Show(m_widths[size_t(l)], dlg::FieldText(sec.LayerWidth[l], kFormat));
        dlgui::Show(m_elevations[size_t(l)], dlg::FieldText(sec.LayerElevation[l], kFormat));
    }
    for (int p = 0; p < PathCount; ++p)
        m_pathBoxes[size_t(p)]->setChecked(pathInMask(sec.PathEnable, p));
    for (int l = 0; l < MaxLevels; ++l)
        m_levelBoxes[size_t(l)]->setChecked((uint32_t(sec.LevelEnable) >> l) & 1u);
    // A spin box limits setValue to its range, so a stored number outside it appears as the
    // nearest bound, and the next readBack writes that bound into the record. The same applies to
    // the layer count below.
    m_minGoodPaths->setValue(sec.MinGoodPaths);
    (sec.TrapPipeIntegration == 0 ? m_trapezoidal : m_pipeIntegration)->setChecked(true);
    // Only the value 1 shows as ticked. Any other value shows as clear and becomes 0 at the next
    // readBack, whereas LevelManual counts every non-zero value as ticked.
    m_learn->setChecked(sec.LearnPathChk == 1);
    m_manualOverride->setChecked(sec.LevelManual != 0);
    m_layers->setValue(sec.Layers);
    m_useManning->setChecked(useManning());
    m_filling = false;
}

// Copies typed text, spin values and two of the check boxes into the record of m_current.
// PathEnable, LevelEnable, TrapPipeIntegration and the Manning switch are left alone because their
// click handlers have already stored them.
void CSectPar::readBack()
{
    SectionParams& sec = m_sections[size_t(m_current)];
    for (int f = 0; f < FieldCount; ++f)
        sec.*(kFields[f].member) = dlg::ReadFieldFloat(m_edits[size_t(f)]->text());
    // Hidden rows are read too, so lowering the number of layers and raising it again brings back
    // their values.
    for (int l = 0; l < LayerCount; ++l) {
        sec.LayerWidth[l] = dlg::ReadFieldFloat(m_widths[size_t(l)]->text());
        sec.LayerElevation[l] = dlg::ReadFieldFloat(m_elevations[size_t(l)]->text());
    }
    sec.MinGoodPaths = m_minGoodPaths->value();
    sec.LearnPathChk = m_learn->isChecked() ? 1 : 0;
    sec.LevelManual = m_manualOverride->isChecked() ? 1 : 0;
    sec.Layers = m_layers->value();
}

// Can run at any time after a section is chosen, as it changes no record. EnablingOf makes the
// decisions and this method only carries them out on the widgets.
void CSectPar::applyEnabling()
{
    const SectionParams& sec = m_sections[size_t(m_current)];
    // The layer count and the manual override come from the controls, because the record holds
    // them only after readBack; the masks in sec are already up to date.
    const SectionEnabling e =
        EnablingOf(m_model, m_sys, m_info, sec, m_layers->value(), m_manualOverride->isChecked(), useManning());
    // Pipe area, low flow cutoff, temperature correction and initial volume are in none of the
    // groups here, so this method never disables them.
    for (Field f : {MinSubmersion, BottomFrict, TopWeight, LevelFull, LowLevel}) {
        m_labels[size_t(f)]->setEnabled(e.openChannelControls);
        m_edits[size_t(f)]->setEnabled(e.openChannelControls);
    }
    m_trapezoidal->setEnabled(e.openChannelControls);
    m_pipeIntegration->setEnabled(e.openChannelControls);
    m_manualOverride->setEnabled(e.openChannelControls);
    m_useManning->setEnabled(e.openChannelControls);
    m_layersLabel->setEnabled(e.openChannelControls);
    m_layers->setEnabled(e.openChannelControls);
    m_labels[ManualLevel]->setEnabled(e.manualLevel);
    m_edits[ManualLevel]->setEnabled(e.manualLevel);
    for (Field f : {ManningN, ManningSlope, ManningMax}) {
        m_labels[size_t(f)]->setEnabled(e.manning);
        m_edits[size_t(f)]->setEnabled(e.manning);
    }
    for (int l = 0; l < LayerCount; ++l) {
        // Rows are shown from the bottom up: with layerRowsShown 3, layers 1 to 3 are visible.
        // Being shown and being enabled are decided separately, so visible rows can be greyed.
        const bool shown = l < e.layerRowsShown;
        for (QWidget* w : {static_cast<QWidget*>(m_rowLabels[size_t(l)]), static_cast<QWidget*>(m_widths[size_t(l)]),
                           static_cast<QWidget*>(m_elevations[size_t(l)])}) {
            w->setVisible(shown);
            w->setEnabled(e.layerRowsEnabled);
        }
    }
    for (int l = 0; l < MaxLevels; ++l)
        m_levelBoxes[size_t(l)]->setEnabled(l < e.levelBoxesEnabled);
    m_pathConfigure->setEnabled(e.pathConfigure);
    m_levelConfigure->setEnabled(e.levelConfigure);
    for (int s = 0; s < MaxSections; ++s) {
        m_sectionRadios[size_t(s)]->setVisible(s < m_sectionCount);
        // The current section stays enabled even beyond the permitted number, so the selected
        // radio is never greyed. With sectionRadiosEnabled 1 and m_current 2, sections 1 and 3 are
        // enabled.
        m_sectionRadios[size_t(s)]->setEnabled(s < e.sectionRadiosEnabled || s == m_current);
    }
}

void CSectPar::chooseSection(int section)
{
    // Choosing the section already shown does nothing, which leaves its typed values in place.
    if (section < 0 || section >= m_sectionCount || section == m_current)
        return;
    // Must come before m_current changes, otherwise the old section's values would go into the new
    // section's record. Switching doesn't enable Apply by itself; an earlier edit has already done
    // so.
    readBack();
    m_current = section;
    setWindowTitle(QStringLiteral("Section %1 Parameters").arg(section + 1));
    showSection();
    applyEnabling();
}

void CSectPar::layers()
{
    SectionParams& sec = m_sections[size_t(m_current)];
    // Brings typed values into the record first, because showSection below redraws all controls
    // from it and would discard them.
    readBack();
    ApplyPipeProfile(sec, dlg::ReadFieldFloat(m_edits[PipeArea]->text()));
    showSection();
    applyEnabling();
    // Set directly, since the redraw runs with m_filling on and changed() would not register it.
    m_apply->setEnabled(true);
}

void CSectPar::storeAll()
{
    // Reading back the current section is enough: chooseSection has already stored the others'
    // edits in m_sections when they were left.
    readBack();
    // Carries the ManningInUse words that setUseManning changed; the section records don't hold
    // them.
    m_meter->SetMeterInfo(&m_info, sizeof m_info, false);
    PutRecords(*m_meter, m_sections.data(), m_sectionCount);
    m_apply->setEnabled(false);
}

void CSectPar::accept()
{
    // Skips the store when nothing has changed since opening or the last Apply. Cancel goes to
    // reject and stores nothing, but values applied earlier stay in the meter object.
    if (m_apply->isEnabled())
        storeAll();
    QDialog::accept();
}

void CSectPar::transfer(bool send)
{
    // Sending needs the typed values in the record. Receiving skips this, as the record is about
    // to be replaced.
    if (send)
        readBack();
    const QString status = QStringLiteral("Transferring Section %1 parameters").arg(m_current + 1);
    // Only the current section's record is handed over; m_info, the other sections and the state
    // of Apply are left as they are. The controls are redrawn only after a successful receive, so
    // a failed one leaves the typed values on screen.
    if (TransferRecord(*m_meter, m_current, m_sections[size_t(m_current)], send, status, kSendFailed, kGetFailed) &&
        !send) {
        showSection();
        applyEnabling();
    }
}
