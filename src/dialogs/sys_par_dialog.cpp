/*
 * Edits the meter's system parameters. fill() reads SystemParams and MeterInfo into m_sys and
 * m_info and shows them; store() collects the controls, merges them into those records and hands
 * them back to the meter object. The flow and volume lists come from the scaling file, and the
 * volume list belongs to the chosen flow entry, so it is refilled after the flow list. m_filling
 * mutes change handlers while code sets controls, and the enabled state of Apply doubles as the
 * mark for unsaved changes that accept() tests. Sub dialogs work on the same meter, so subDialog()
 * stores before them and refills after them.
 */
#include "dialogs/sys_par_dialog.h"
#include "base/file_utils.h"
#include "dialogs/ana_out_par_dialog.h"
#include "dialogs/custom_dialog.h"
#include "dialogs/dialog_controls.h"
#include "dialogs/identity_dialog.h"
#include "dialogs/relay_para_dialog.h"
#include "dialogs/sect_par_dialog.h"
#include "meter/meter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace sysrules;

CSysPar::CSysPar(CMeter* meter, QWidget* parent) : QDialog(parent), m_meter(meter)
{
    setObjectName(QStringLiteral("SysParDialog"));
    setWindowTitle(QStringLiteral("System Parameters"));
    m_scalingFile = StartFolder() + QStringLiteral("/scaling.set");
    // Must be known before the controls are built, because the range of the section count spin box
    // depends on the model.
    if (meter)
        m_model = static_cast<ModelCode>(meter->modelCode());

    // ---- controls ----
    auto* typeBox = new QGroupBox(QStringLiteral(" Flowmeter Type "), this);
    m_pipe = dlgui::Radio(QStringLiteral("Pipe"), QStringLiteral("pipe"), typeBox);
    m_compound = dlgui::Radio(QStringLiteral("Compound"), QStringLiteral("compound"), typeBox);
    m_typeGroup = new QButtonGroup(this);
    // The button ids are the record's own values: the click handlers write them straight into
    // PipeOC and EnglishMetric, so 0 and 1 must not be swapped here or below.
    m_typeGroup->addButton(m_pipe, 0);
    m_typeGroup->addButton(m_compound, 1);
    auto* typeLayout = new QVBoxLayout(typeBox);
    typeLayout->addWidget(m_pipe);
    typeLayout->addWidget(m_compound);

    auto* unitsBox = new QGroupBox(QStringLiteral(" Units of Measure "), this);
    m_english = dlgui::Radio(QStringLiteral("English"), QStringLiteral("english"), unitsBox);
    m_metric = dlgui::Radio(QStringLiteral("Metric"), QStringLiteral("metric"), unitsBox);
    m_unitsGroup = new QButtonGroup(this);
    m_unitsGroup->addButton(m_english, 0);
    m_unitsGroup->addButton(m_metric, 1);
    auto* unitsLayout = new QVBoxLayout(unitsBox);
    unitsLayout->addWidget(m_english);
    unitsLayout->addWidget(m_metric);

    using dlg::Choices;
    m_rs232Label = dlgui::Label(QStringLiteral("RS-232 Output"), this, QStringLiteral("rs232Label"));
    m_rs232 = dlgui::List(Choices::dataLogEn(), QStringLiteral("rs232Output"), this);
    m_autoStore = new QCheckBox(QStringLiteral("Auto Store Parameters when starting Measurement"), this);
    m_autoStore->setObjectName(QStringLiteral("autoStore"));
    m_flowList = dlgui::List({}, QStringLiteral("flowScaling"), this);
    m_volumeList = dlgui::List({}, QStringLiteral("volumeScaling"), this);
    m_flowNew = dlgui::Button(QStringLiteral("New"), QStringLiteral("flowNew"), this);
    m_flowEdit = dlgui::Button(QStringLiteral("Edit"), QStringLiteral("flowEdit"), this);
    m_volumeNew = dlgui::Button(QStringLiteral("New"), QStringLiteral("volumeNew"), this);
    m_volumeEdit = dlgui::Button(QStringLiteral("Edit"), QStringLiteral("volumeEdit"), this);
    m_analogOut = dlgui::List(Choices::analogOut(), QStringLiteral("analogOutScaling"), this);
    m_numAccum = dlgui::Spin(kNumAccumRange, QStringLiteral("numAccum"), this);
    m_repRate = dlgui::Edit(QStringLiteral("repRate"), this);
    m_clock = dlgui::List(Choices::sysClock(), QStringLiteral("sysClock"), this);
    m_avgPeriod = dlgui::List(Choices::avgPeriod(), QStringLiteral("avgPeriod"), this);
    m_detection = dlgui::List(Choices::detection(), QStringLiteral("detectionMethod"), this);
    m_displayUnits = dlgui::List(Choices::displayUnits(), QStringLiteral("displayUnits"), this);
    m_sections = dlgui::Spin(SectionCountRange(m_model), QStringLiteral("sectionCount"), this);
    m_isLabel = dlgui::Label(QStringLiteral("Intrinsically Safe/Pulse-Burst"), this, QStringLiteral("isLabel"));
    m_isMode = dlgui::List(Choices::isMode(), QStringLiteral("isMode"), this);
    m_idLabel = dlgui::Label(QStringLiteral("Flowmeter ID"), this, QStringLiteral("flowMeterIdLabel"));
    m_flowMeterId = dlgui::Edit(QStringLiteral("flowMeterId"), this);
    m_flowMeterId->setMaxLength(FlowMeterIdMaxChars);
    m_firmware = dlgui::Label(QString(), this, QStringLiteral("firmware"));

    m_outputs = dlgui::Button(QStringLiteral("Configure Analog Outputs"), QStringLiteral("outputsButton"), this);
    m_relays = dlgui::Button(QStringLiteral("Configure Contact Closures"), QStringLiteral("relaysButton"), this);
    m_sectionButton = dlgui::Button(QStringLiteral("Section Parameter"), QStringLiteral("sectionButton"), this);
    m_more = dlgui::Button(QStringLiteral("2930 More..."), QStringLiteral("moreButton"), this);
    m_send = dlgui::Button(QStringLiteral("Send"), QStringLiteral("sendButton"), this);
    m_receive = dlgui::Button(QStringLiteral("Receive"), QStringLiteral("receiveButton"), this);
    m_apply = dlgui::Button(QStringLiteral("Apply"), QStringLiteral("applyButton"), this);
    m_ok = dlgui::Button(QStringLiteral("OK"), QStringLiteral("okButton"), this);
    m_cancel = dlgui::Button(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), this);
    m_ok->setDefault(true);
    auto* help = dlgui::HelpButton(QStringLiteral("system_parameters"), this);

    // ---- layout ----
    auto* radios = new QHBoxLayout;
    radios->addWidget(typeBox);
    radios->addWidget(unitsBox);

    auto* scaling = new QGroupBox(QStringLiteral(" Scaling "), this);
    auto* sg = new QGridLayout(scaling);
    sg->addWidget(dlgui::Label(QStringLiteral("Flow Scaling"), scaling), 0, 0);
    sg->addWidget(m_flowList, 0, 1);
    sg->addWidget(m_flowNew, 0, 2);
    sg->addWidget(m_flowEdit, 0, 3);
    sg->addWidget(dlgui::Label(QStringLiteral("Volume Scaling"), scaling), 1, 0);
    sg->addWidget(m_volumeList, 1, 1);
    sg->addWidget(m_volumeNew, 1, 2);
    sg->addWidget(m_volumeEdit, 1, 3);
    sg->setColumnStretch(1, 1);

    auto* fields = new QGridLayout;
    int row = 0;
    // Adds one row of label and control. A label passed as `own` is a member that is shown or
    // hidden later together with its control; the others are created here and not kept.
    auto add = [&](const QString& label, QWidget* w, QLabel* own = nullptr) {
        fields->addWidget(own ? own : dlgui::Label(label, this), row, 0);
        fields->addWidget(w, row, 1);
        ++row;
    };
    add(QStringLiteral("Analog Output Scaling"), m_analogOut);
    add(QStringLiteral("Number of Accumulations"), m_numAccum);
    add(QStringLiteral("Repetition Interval (Secs)"), m_repRate);
    add(QStringLiteral("System Clock (MHz)"), m_clock);
    add(QStringLiteral("Flow Averaging Period"), m_avgPeriod);
    add(QStringLiteral("Detection Method"), m_detection);
    add(QStringLiteral("Display Units for 2 line display"), m_displayUnits);
    add(QStringLiteral("Number of Sections"), m_sections);
    add(QString(), m_isMode, m_isLabel);
    add(QString(), m_rs232, m_rs232Label);
    add(QString(), m_flowMeterId, m_idLabel);
    fields->setColumnStretch(1, 1);

    auto* left = new QVBoxLayout;
    left->addLayout(radios);
    left->addWidget(scaling);
    left->addWidget(m_autoStore);
    left->addWidget(m_firmware);
    left->addStretch();

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(fields, 1);

    auto* subs = new QHBoxLayout;
    subs->addWidget(m_outputs);
    subs->addWidget(m_relays);
    subs->addWidget(m_sectionButton);
    subs->addWidget(m_more);
    subs->addStretch();

    auto* buttons = dlgui::ButtonRow({m_send, m_receive, help}, {m_apply, m_ok, m_cancel});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(subs);
    layout->addLayout(buttons);

    // ---- opening ----
    if (!meter) {
        // The controls exist by now, but m_opened stays false, so run() does not show the dialog.
        host().message(dlg::kNoMeterType);
        return;
    }
    // Send and Receive are offered only when the meter is connected at opening; the connection is
    // not looked at again afterwards.
    const bool connected = meter->IsConnected();
    m_send->setVisible(connected);
    m_receive->setVisible(connected);
    const bool is3640 = m_model == ModelCode::M3640;
    m_rs232Label->setVisible(is3640);
    m_rs232->setVisible(is3640);
    m_idLabel->setVisible(is3640);
    m_flowMeterId->setVisible(is3640);
    m_more->setVisible(!is3640);
    // For the other models the analog output list stays visible but cannot be changed, whereas the
    // RS-232 and identifier rows are hidden altogether.
    m_analogOut->setEnabled(is3640);
    if (!fill(false))
        return;
    // The values just filled in are the stored ones, so there is nothing to apply yet. The signals
    // are connected below, after this first fill, and later fills rely on m_filling.
    m_apply->setEnabled(false);
    m_opened = true;

    // ---- buttons ----
    for (QComboBox* list : {m_rs232, m_analogOut, m_clock, m_avgPeriod, m_detection, m_displayUnits, m_isMode})
        connect(list, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    // The volume's Edit button depends on a chosen entry, so the buttons are updated even while
    // the list is being refilled; changed() ignores that case by itself.
    connect(m_volumeList, &QComboBox::currentIndexChanged, this, [this] {
        changed();
        updateScaleButtons();
    });
    // Refilling the flow list changes its index too. Without the test, flowChosen() would reload
    // the volumes and replace the saved choice with the first entry.
    connect(m_flowList, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            flowChosen();
    });
    connect(m_flowMeterId, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(m_repRate, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(m_numAccum, &QSpinBox::valueChanged, this, [this] { changed(); });
    connect(m_sections, &QSpinBox::valueChanged, this, [this] { changed(); });
    // clicked, unlike toggled, is not emitted by setChecked(), so m_autoStoreTouched records a
    // user's action and not the fill.
    connect(m_autoStore, &QCheckBox::clicked, this, [this] {
        m_autoStoreTouched = true;
        changed();
    });
    connect(m_unitsGroup, &QButtonGroup::idClicked, this, &CSysPar::unitsChosen);
    // The id goes into m_sys at once; store() reads the radios again when it collects the
    // controls.
    connect(m_typeGroup, &QButtonGroup::idClicked, this, [this](int id) {
        m_sys.PipeOC = id;
        changed();
    });
    connect(m_apply, &QPushButton::clicked, this, [this] {
        store(false);
        m_apply->setEnabled(false);
    });
    connect(m_ok, &QPushButton::clicked, this, &CSysPar::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CSysPar::reject);
    // Both directions end in transfer(), which also resumes the meter. Apply and OK call
    // store(false) instead and do not ask for a transmission of the system parameters.
    connect(m_send, &QPushButton::clicked, this, [this] { transfer(true); });
    connect(m_receive, &QPushButton::clicked, this, [this] { transfer(false); });
    connect(m_flowNew, &QPushButton::clicked, this, &CSysPar::newFlow);
    connect(m_volumeNew, &QPushButton::clicked, this, &CSysPar::newVolume);
    connect(m_flowEdit, &QPushButton::clicked, this, &CSysPar::editFlow);
    connect(m_volumeEdit, &QPushButton::clicked, this, &CSysPar::editVolume);
    connect(m_outputs, &QPushButton::clicked, this, [this] { subDialog([this] { return CAnaOutPar::run(m_meter, this); }); });
    connect(m_relays, &QPushButton::clicked, this, [this] { subDialog([this] { return CRelayPara::run(m_meter, this); }); });
    connect(m_sectionButton, &QPushButton::clicked, this,
            [this] { subDialog([this] { return CSectPar::run(m_meter, this); }); });
    connect(m_more, &QPushButton::clicked, this, [this] { subDialog([this] { return CIdentity::run(m_meter, this); }); });
}

void CSysPar::run(CMeter* meter, QWidget* parent)
{
    CSysPar dialog(meter, parent);
    if (dialog.opened())
        dialog.exec();
}

// Marks the dialog as having unsaved changes, unless the change comes from code that is filling
// controls.
void CSysPar::changed()
{
    if (!m_filling)
        m_apply->setEnabled(true);
}

// Reads the radios rather than m_sys, so the answer is right even before a units click has been
// copied into the record.
int CSysPar::englishMetric() const { return m_metric->isChecked() ? 1 : 0; }

// Built anew on each call from the units radios as they stand, so a caller gets the list of the
// current units without keeping an object in step.
ScaleListFile CSysPar::scaleList() const { return ScaleListFile(m_scalingFile, englishMetric()); }

// Loads both records and shows them. Opening and the sub dialogs pass false, Receive passes true
// to ask the meter itself. False means that a record could not be obtained, and the dialog then
// keeps its previous contents.
bool CSysPar::fill(bool fromMeter)
{
    // Both reads go into locals and are taken over together, so a failure of the second cannot
    // leave m_sys new and m_info old.
    SystemParams sys{};
    MeterInfo info{};
    if (!m_meter->GetSystemParams(&sys, sizeof sys, fromMeter)) {
        host().message(kGetFailed);
        return false;
    }
    if (!m_meter->GetMeterInfo(&info, sizeof info, fromMeter))
        return false;
    m_sys = sys;
    m_info = info;
    QString id;
    if (m_model == ModelCode::M3640)
        m_meter->GetFlowMeterIdText(id);
    // Kept as the state the controls were filled from; store() passes it to Store() along with the
    // new control values.
    m_filled = ViewOf(m_model, sys, info, id);
    // The box is about to show the record's value again, so an earlier click no longer counts.
    m_autoStoreTouched = false;

    // The units radios set in this block must be right before fillFlowList() runs, because
    // scaleList() picks the list by them.
    m_filling = true;
    (m_filled.pipeOC ? m_compound : m_pipe)->setChecked(true);
    (m_filled.englishMetric ? m_metric : m_english)->setChecked(true);
    m_sections->setValue(m_filled.sectionCount);
    m_numAccum->setValue(m_filled.numAccum);
    m_firmware->setText(m_filled.firmware);
    const bool is3640 = m_model == ModelCode::M3640;
    m_isLabel->setVisible(!is3640);
    m_isMode->setVisible(!is3640);
    if (is3640)
        m_flowMeterId->setText(m_filled.flowMeterId);
    dlgui::Select(m_avgPeriod, m_filled.avgPeriod);
    dlgui::Select(m_displayUnits, m_filled.displayUnits);
    dlgui::Select(m_detection, m_filled.detection);
    dlgui::Select(m_rs232, m_filled.dataLogEn);
    dlgui::Select(m_analogOut, m_filled.analogOut);
    dlgui::Select(m_clock, m_filled.clock);
    dlgui::Select(m_isMode, m_filled.isMode);
    m_repRate->setText(m_filled.repRate);
    m_autoStore->setChecked(m_filled.autoStore);
    m_filling = false;

    // The saved list indexes, unless they no longer name an entry: then the
    // factors are looked up again.
    fillFlowList(info.Derived[0], true);
    return true;
}

// Refills the flow list and then the volume list. With `runLookup` a missing or outdated place is
// searched by the meter's factor, and a failed search leaves nothing chosen. Without it the
// caller's index is used, or the first entry if that index is out of range.
void CSysPar::fillFlowList(std::optional<int> select, bool runLookup)
{
    const ScaleListFile list = scaleList();
    QString error;
    if (!list.flowCount())
        host().message(list.damagedText(QStringLiteral("flow scales")));
    m_flows = list.flowScales();
    // An index outside the list counts as no index: a saved 5 in a list of four entries becomes
    // -1. The test must come before the entry is read below.
    int index = select && *select >= 0 && *select < m_flows.size() ? *select : -1;
    // A saved place whose entry no longer holds the meter's factor is looked up again.
    if (runLookup && index >= 0 && ScaleListFile::match({m_flows[index]}, m_sys.FlowScaling) != 0)
        index = -1;
    if (index < 0 && runLookup && list.flowCount()) {
        const auto found = list.lookupFlow(m_sys.FlowScaling, error);
        if (!found) {
            host().message(error);
        } else {
            index = found->index;
            if (found->written) {
                // The lookup may have added an entry to the file, so the entries are read again;
                // otherwise the index found could lie past the end of m_flows.
                m_flows = list.flowScales();
                m_meter->SetMeterInfo(&m_info, sizeof m_info, false);
            }
        }
    } else if (index < 0 && !runLookup && !m_flows.isEmpty()) {
        index = 0;
    }
    // clear() and the first addItem() move the current index by themselves. The flag keeps that
    // from being taken for a choice by the user.
    m_filling = true;
    m_flowList->clear();
    for (const ScaleEntry& e : m_flows)
        m_flowList->addItem(e.label);
    // The labels were added in the order of m_flows, so a list index is also an index into
    // m_flows; store() relies on this to find the factor.
    m_flowList->setCurrentIndex(index < m_flows.size() ? index : -1);
    m_filling = false;
    // The volumes belong to the flow entry chosen just above, so they come last. A saved volume
    // index is passed on only with a lookup; otherwise the first volume is chosen, and callers
    // wanting another one call fillVolumeList() again.
    fillVolumeList(runLookup ? std::optional<int>(m_info.Derived[1]) : std::nullopt, runLookup);
}

// Refills the volume list for the flow entry that is current in m_flowList, by the same rules as
// fillFlowList(). It must therefore run after the flow list has its final index.
void CSysPar::fillVolumeList(std::optional<int> select, bool runLookup)
{
    const ScaleListFile list = scaleList();
    // The scaling file numbers flow scales from 1 and the list from 0. With no flow chosen, -1
    // becomes 0, which gives an empty volume list and no search.
    const int flow = m_flowList->currentIndex() + 1;
    m_volumes = flow >= 1 ? list.volumeScales(flow) : QVector<ScaleEntry>{};
    int index = select && *select >= 0 && *select < m_volumes.size() ? *select : -1;
    // The comparison is made against a one-entry list, so 0 is the only result that means the
    // saved entry still fits.
    if (runLookup && index >= 0 && ScaleListFile::match({m_volumes[index]}, m_sys.VolScaling) != 0)
        index = -1;
    if (flow >= 1 && !list.volumeCount(flow)) {
        host().message(list.damagedText(QStringLiteral("volume scales of flow scale %1").arg(flow)));
    } else if (index < 0 && runLookup && flow >= 1) {
        QString error;
        const auto found = list.lookupVolume(flow, m_sys.VolScaling, error);
        if (!found) {
            host().message(error);
        } else {
            index = found->index;
            if (found->written) {
                m_volumes = list.volumeScales(flow);
                m_meter->SetMeterInfo(&m_info, sizeof m_info, false);
            }
        }
    } else if (index < 0 && !runLookup && !m_volumes.isEmpty()) {
        index = 0;
    }
    m_filling = true;
    m_volumeList->clear();
    for (const ScaleEntry& e : m_volumes)
        m_volumeList->addItem(e.label);
    m_volumeList->setCurrentIndex(index < m_volumes.size() ? index : -1);
    m_filling = false;
    // Runs after the final index is set, since the buttons depend on the choice in both lists.
    updateScaleButtons();
}

// A new volume needs a flow scale to belong to, so its New button depends on the flow list, while
// the flow's New button is never touched here.
void CSysPar::updateScaleButtons()
{
    m_flowEdit->setEnabled(m_flowList->currentIndex() >= 0);
    m_volumeNew->setEnabled(m_flowList->currentIndex() >= 0);
    m_volumeEdit->setEnabled(m_flowList->currentIndex() >= 0 && m_volumeList->currentIndex() >= 0);
}

// Another flow scale has its own volumes, so the old volume index means nothing there and the
// first one is chosen.
void CSysPar::flowChosen()
{
    fillVolumeList(0, false);
    changed();
}

// Switches to the lists of the other units. The radio has already changed when this runs, so
// scaleList() finds the new list, and both lists start at their first entry because the old
// indexes belong to the other units.
void CSysPar::unitsChosen(int units)
{
    // Muted because changed() is called once at the end. The flag is a plain bool and not a
    // counter, so it is cleared before fillFlowList(), which sets and clears it itself.
    m_filling = true;
    m_displayUnits->setCurrentIndex(DisplayUnitsForUnits(units));
    m_filling = false;
    m_sys.EnglishMetric = units;
    fillFlowList(0, false);
    changed();
}

// Collects the controls into m_sys and m_info and writes both to the meter object. `toMeter`
// reaches SetSystemParams() only; MeterInfo is written with false in either case. Returns false,
// after a message, when the system parameters are refused.
bool CSysPar::store(bool toMeter)
{
    SystemControls c;
    c.pipeOC = m_compound->isChecked() ? 1 : 0;
    c.englishMetric = englishMetric();
    // A list without a choice yields -1 here, which is passed on to Store() as it is.
    c.dataLogEn = m_rs232->currentIndex();
    c.analogOut = m_analogOut->currentIndex();
    c.clock = m_clock->currentIndex();
    c.avgPeriod = m_avgPeriod->currentIndex();
    c.detection = m_detection->currentIndex();
    c.displayUnits = m_displayUnits->currentIndex();
    c.isMode = m_isMode->currentIndex();
    c.numAccum = m_numAccum->value();
    c.sectionCount = m_sections->value();
    c.repRate = m_repRate->text();
    c.flowIndex = m_flowList->currentIndex();
    c.volumeIndex = m_volumeList->currentIndex();
    // Without a chosen entry there is no factor to read, and the field keeps the value
    // SystemControls starts with.
    if (c.flowIndex >= 0 && c.flowIndex < m_flows.size())
        c.flowFactor = m_flows[c.flowIndex].value;
    if (c.volumeIndex >= 0 && c.volumeIndex < m_volumes.size())
        c.volumeFactor = m_volumes[c.volumeIndex].value;
    Store(m_model, c, m_filled, m_sys, m_info);
    // Untouched, the word keeps its stored value. Writing the box back each time would turn a
    // value such as 2, if the record held it, into 1.
    if (m_autoStoreTouched)
        m_sys.AutoStore = m_autoStore->isChecked() ? 1 : 0;

    m_meter->SetMeterInfo(&m_info, sizeof m_info, false);
    if (m_model == ModelCode::M3640) {
        // After SetMeterInfo, which would put the copy's old identifier back.
        m_meter->SetFlowMeterIdText(m_flowMeterId->text(), 0);
        // Takes the identifier just set into m_info, so that the next SetMeterInfo() from this
        // dialog does not carry the old one.
        m_meter->GetMeterInfo(&m_info, sizeof m_info, false);
    }
    if (!m_meter->SetSystemParams(&m_sys, sizeof m_sys, toMeter)) {
        host().message(kSendFailed);
        return false;
    }
    // What is stored now is what the lists stand for.
    m_filled.analogOut = c.analogOut >= 0 ? std::optional<int>(c.analogOut) : m_filled.analogOut;
    // As above, a list with no choice (-1) leaves the remembered value alone. This point is
    // reached only after a successful write.
    m_filled.clock = c.clock >= 0 ? std::optional<int>(c.clock) : m_filled.clock;
    return true;
}

// With Apply disabled nothing has changed since the last store, so OK closes without writing to
// the records.
void CSysPar::accept()
{
    if (m_apply->isEnabled())
        store(false);
    QDialog::accept();
}

// Send stores the controls with the meter as target; Receive replaces the dialog's contents,
// unsaved edits included, with what the meter returns.
void CSysPar::transfer(bool send)
{
    SetStatusText(kTransferring);
    if (send)
        store(true);
    else
        fill(true);
    // Runs whatever the outcome, as store() and fill() report a failure themselves and simply
    // return.
    m_meter->ResumeMeter();
    SetStatusText(dlg::kReady);
}

// Runs a sub dialog on the same meter object. `run` returns true when the sub dialog may have
// changed the records.
void CSysPar::subDialog(const std::function<bool()>& run)
{
    // Puts the pending edits into the meter object first, so the sub dialog starts from them and
    // the fill() below does not bring back older values.
    store(false);
    if (run()) {
        // Without this, m_sys and m_info would still hold the state from before the sub dialog,
        // and the next store() would write it over the new values.
        fill(false);
        m_apply->setEnabled(true);
    }
}

// Creates a flow scale and then its first volume scale. Cancelling the first dialog changes
// nothing; cancelling the second still leaves the flow scale in place, with an unknown volume
// added so that it has one.
void CSysPar::newFlow()
{
    {
        CCustomDlg flow(CCustomDlg::NewFlow, m_scalingFile, englishMetric(), 0, 0, 0, this);
        if (flow.exec() != QDialog::Accepted)
            return;
    }
    // The new entry is taken to be the last one: with five entries after the dialog, index 4 is
    // chosen.
    fillFlowList(int(scaleList().flowScales().size()) - 1, false);
    m_apply->setEnabled(true);
    // Taken from the refilled list, so it is the number, counted from 1, of the flow scale just
    // added; the volume calls below all use it.
    const int number = m_flowList->currentIndex() + 1;
    CCustomDlg volume(CCustomDlg::NewVolume, m_scalingFile, englishMetric(), number, 0, 0, this);
    if (volume.exec() == QDialog::Accepted) {
        fillVolumeList(int(scaleList().volumeScales(number).size()) - 1, false);
        return;
    }
    host().message(kVolumeCancelled);
    QString error;
    if (!scaleList().addUnknownVolume(number, error))
        host().message(error);
    // Also runs when adding the placeholder failed, so the list shows what the file really holds.
    fillVolumeList(int(scaleList().volumeScales(number).size()) - 1, false);
    m_apply->setEnabled(true);
}

void CSysPar::newVolume()
{
    // The New button is enabled only with a flow chosen; the lower bound keeps the number at 1 or
    // above even without a choice.
    const int number = std::max(1, m_flowList->currentIndex() + 1);
    CCustomDlg volume(CCustomDlg::NewVolume, m_scalingFile, englishMetric(), number, 0, 0, this);
    if (volume.exec() != QDialog::Accepted)
        return;
    fillVolumeList(int(scaleList().volumeScales(number).size()) - 1, false);
    m_apply->setEnabled(true);
}

void CSysPar::editFlow()
{
    const int index = m_flowList->currentIndex();
    if (index < 0)
        return;
    // The dialog counts from 1 and the list from 0, hence index + 1.
    CCustomDlg dialog(CCustomDlg::EditFlow, m_scalingFile, englishMetric(), index + 1, 0, 0, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The edited entry stays chosen (its factor may have changed).
    const int volume = m_volumeList->currentIndex();
    // This also refills the volumes and chooses the first one, which is why the volume index was
    // saved above and is restored by the next call.
    fillFlowList(index, false);
    fillVolumeList(volume, false);
    m_apply->setEnabled(true);
}

void CSysPar::editVolume()
{
    const int flow = m_flowList->currentIndex();
    const int index = m_volumeList->currentIndex();
    if (flow < 0 || index < 0)
        return;
    CCustomDlg dialog(CCustomDlg::EditVolume, m_scalingFile, englishMetric(), flow + 1, index + 1, 0, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Editing keeps the entry's place, so the same index is chosen again and m_volumes receives
    // the new factor for store().
    fillVolumeList(index, false);
    m_apply->setEnabled(true);
}
