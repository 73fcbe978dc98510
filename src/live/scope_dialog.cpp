/*
 * Shows the forward and reverse signal of one path, either swept live from the meter or read from
 * a trace file. The constructor builds the controls with the loop paused; start(), run by a timer,
 * enters scope mode if the dialog is live and connected. The sweep buttons start m_loop, whose
 * pass() gets a sweep from m_session and has m_drawing draw it. The session also holds the meter's
 * parameters for the restore, so leaving depends on its state. updateControls() derives the
 * enabled buttons from mode, session and loop, and has to follow each change of these.
 */
#include "live/scope_dialog.h"
#include "widgets/help_key.h"

#include "base/file_utils.h"
#include "live/scope_window.h"
#include "meter/meter.h"
#include "platform/host.h"
#include "widgets/dialog_controls.h"
#include "widgets/window_print.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Both tables share one order, which is also the order of the texts showReadouts() writes, so a
// change to one means changing all of them.
const char* const kReadoutNames[6] = {"velocityReadout", "gainDbReadout", "gainPctReadout",
                                      "fwdTravelReadout", "revTravelReadout", "deltaReadout"};
const char* const kReadoutBlank[6] = {"Velocity: ", "Gain dB: ", "Gain %: ", "FwdT: ", "RevT: ", "DeltaT: "};

// The three bitmap buttons' pictures, drawn here so no icon theme is needed.
QIcon drawnIcon(const char* which)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    // Wrapped so that == compares characters; two const char* would be compared as addresses. Any
    // word other than print or open gets the disk.
    const QByteArray kind(which);
    if (kind == "print") {
        p.setBrush(Qt::white);
        p.drawRect(9, 3, 14, 10);                 // paper in
        p.setBrush(QColor(0x90, 0x90, 0x98));
        p.drawRoundedRect(3, 12, 26, 12, 2, 2);   // body
        p.setBrush(Qt::white);
        p.drawRect(9, 20, 14, 9);                 // paper out
    } else if (kind == "open") {
        p.setBrush(QColor(0xE8, 0xC0, 0x50));
        p.drawRect(3, 8, 12, 5);                  // tab
        p.drawRect(3, 11, 26, 17);                // folder
    } else {
        p.setBrush(QColor(0x40, 0x60, 0xB0));
        p.drawRoundedRect(4, 4, 24, 24, 2, 2);    // disk
        p.setBrush(Qt::white);
        p.drawRect(9, 4, 14, 9);                  // label
        p.setBrush(QColor(0x20, 0x20, 0x20));
        p.drawRect(11, 19, 10, 9);                // shutter
    }
    return QIcon(pm);
}

QToolButton* makeBitmapButton(QWidget* parent, const char* which, const QString& text, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(text);
    // The button shows only its icon, so the text has to reach the user as a tool tip and a screen
    // reader as the accessible name.
    b->setAccessibleName(text);
    b->setIcon(drawnIcon(which));
    b->setIconSize(QSize(20, 20));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
}

} // namespace

void CScopeDlg::run(CMeter* meter, Mode mode, QWidget* parent)
{
    if (!meter) {
        host().message(QStringLiteral("A flowmeter type must be chosen first"));
        return;
    }
    CScopeDlg dialog(*meter, mode, parent);
    dialog.exec();
}

// m_connected is taken once, here. A connection made or lost while the dialog is open does not
// change which branches start(), updateControls() and offerLeave() take.
CScopeDlg::CScopeDlg(CMeter& meter, Mode mode, QWidget* parent, QString tempFile)
    : QDialog(parent), m_meter(meter), m_mode(mode), m_connected(meter.IsConnected()),
      m_session(meter, std::move(tempFile)), m_loop(meter, *this, LiveLoopRules::forScope())
{
    setObjectName(QStringLiteral("ScopeDlg"));
    setWindowTitle(QStringLiteral("Scope "));
    setSizeGripEnabled(true);
    buildControls();
    // Acquisition runs only when asked: "Continuous" or "Single Sweep".
    m_loop.setPaused(true);
    updateControls();

    auto* timer = new QTimer(this);
    // done() finds the timer by this name in order to stop it.
    timer->setObjectName(QStringLiteral("startTimer"));
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &CScopeDlg::start);
    timer->start(kStartDelayMs);
}

CScopeDlg::~CScopeDlg() = default;

// Must run before updateControls(), which uses the widgets created here without testing them.
void CScopeDlg::buildControls()
{
    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("controlBar"));
    auto* rows = new QVBoxLayout(m_controls);
    rows->setContentsMargins(8, 6, 8, 0);
    rows->setSpacing(6);

    auto* first = new QHBoxLayout;
    m_zoomLabel = new QLabel(QStringLiteral("Zoom Level"), m_controls);
    m_zoom = new QSpinBox(m_controls);
    m_zoom->setObjectName(QStringLiteral("zoomBox"));
    m_zoom->setRange(1, 8);
    m_zoom->setValue(1);
    m_pathLabel = new QLabel(QStringLiteral("Path Number"), m_controls);
    m_path = new QSpinBox(m_controls);
    m_path->setObjectName(QStringLiteral("pathBox"));
    m_path->setRange(1, 10);
    m_path->setValue(1);
    m_zoomLabel->setBuddy(m_zoom);
    m_pathLabel->setBuddy(m_path);
    m_waveform = DialogRadio(QStringLiteral("Waveform"), QStringLiteral("waveformRadio"), m_controls);
    m_waveform->setChecked(true);
    m_envelope = DialogRadio(QStringLiteral("Envelope"), QStringLiteral("envelopeRadio"), m_controls);
    m_displayVariables =
        DialogCheck(QStringLiteral("Display Variables"), QStringLiteral("displayVariables"), m_controls);
    m_buildHistory = DialogCheck(QStringLiteral("Build History"), QStringLiteral("buildHistory"), m_controls);
    first->addWidget(m_zoomLabel);
    first->addWidget(m_zoom);
    first->addSpacing(16);
    first->addWidget(m_pathLabel);
    first->addWidget(m_path);
    first->addSpacing(24);
    first->addWidget(m_waveform);
    first->addWidget(m_envelope);
    first->addSpacing(24);
    first->addWidget(m_displayVariables);
    first->addWidget(m_buildHistory);
    first->addStretch(1);
    rows->addLayout(first);

    auto* second = new QHBoxLayout;
    m_single = DialogButton(QStringLiteral("Single Sweep"), QStringLiteral("singleSweepButton"), m_controls);
    m_continuous = DialogButton(QStringLiteral("Continuous"), QStringLiteral("continuousButton"), m_controls);
    m_pause = DialogButton(QStringLiteral("Pause"), QStringLiteral("pauseButton"), m_controls);
    m_restore = DialogButton(QStringLiteral("Restore Config"), QStringLiteral("restoreButton"), m_controls);
    m_print = makeBitmapButton(m_controls, "print", QStringLiteral("Print"), "printButton");
    m_open = makeBitmapButton(m_controls, "open", QStringLiteral("Open"), "openButton");
    m_save = makeBitmapButton(m_controls, "save", QStringLiteral("Save"), "saveButton");
    m_help = DialogButton(QStringLiteral("?"), QStringLiteral("helpButton"), m_controls);
    m_help->setFixedWidth(m_help->sizeHint().height() + 8);
    m_close = DialogButton(QStringLiteral("Close"), QStringLiteral("closeButton"), m_controls);
    second->addWidget(m_single);
    second->addWidget(m_continuous);
    second->addWidget(m_pause);
    second->addSpacing(24);
    second->addWidget(m_restore);
    second->addStretch(1);
    second->addWidget(m_print);
    second->addWidget(m_open);
    second->addWidget(m_save);
    second->addSpacing(12);
    second->addWidget(m_help);
    second->addWidget(m_close);
    rows->addLayout(second);

    // The read-outs keep their row when hidden, so the panes stay put.
    m_readoutRow = new QWidget(m_controls);
    m_readoutRow->setObjectName(QStringLiteral("readoutRow"));
    auto* third = new QHBoxLayout(m_readoutRow);
    third->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(QString::fromLatin1(kReadoutBlank[i]), m_readoutRow);
        label->setObjectName(QString::fromLatin1(kReadoutNames[i]));
        // The minimum width is measured on a long sample text, so that the labels do not shift as
        // the numbers gain or lose digits.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("DeltaT: -00000.0 ns")));
        third->addWidget(label);
        m_readouts[size_t(i)] = label;
    }
    third->addStretch(1);
    // A layout gives hidden labels no space, so the height is fixed on the row itself, which is
    // never hidden.
    m_readoutRow->setFixedHeight(m_readouts[0]->sizeHint().height() + 4);
    rows->addWidget(m_readoutRow);

    m_forward = new CScope(this);
    m_forward->setObjectName(QStringLiteral("forwardPane"));
    m_reverse = new CScope(this);
    m_reverse->setObjectName(QStringLiteral("reversePane"));
    SetUpViewerPane(m_forward->pane(), QStringLiteral("Forward"));
    SetUpViewerPane(m_reverse->pane(), QStringLiteral("Reverse"));
    for (QLabel* label : m_readouts)
        label->setVisible(m_displayVariables->isChecked());

    connect(m_single, &QPushButton::clicked, this, &CScopeDlg::singleSweep);
    connect(m_continuous, &QPushButton::clicked, this, &CScopeDlg::continuous);
    connect(m_pause, &QPushButton::clicked, this, &CScopeDlg::pause);
    connect(m_restore, &QPushButton::clicked, this, &CScopeDlg::restoreConfig);
    connect(m_save, &QToolButton::clicked, this, &CScopeDlg::saveTrace);
    connect(m_open, &QToolButton::clicked, this, &CScopeDlg::openTrace);
    connect(m_print, &QToolButton::clicked, this, &CScopeDlg::print);
    connect(m_help, &QPushButton::clicked, this, [] { host().showHelp(QStringLiteral("scopemode")); });
    installHelpKey(this, QStringLiteral("scopemode"));
    connect(m_close, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_displayVariables, &QCheckBox::toggled, this, [this](bool on) {
        for (QLabel* label : m_readouts)
            label->setVisible(on);
    });

    setMinimumSize(720, 420);
    resize(980, 620);
    layoutPanes();
}

void CScopeDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutPanes();
}

void CScopeDlg::layoutPanes()
{
    // A resize event may arrive before the panes have been created; buildControls() calls this
    // again once they are there.
    if (!m_controls || !m_forward)
        return;
    m_controls->setGeometry(0, 0, width(), m_controls->sizeHint().height());
    // bottom() is the last row inside the bar, so 1 leads to the row below it and 2 more leave a
    // gap. With a bar 100 high in a window 620 high, top is 102, each pane gets (620 - 102) / 2 -
    // 1 = 258, and the second runs from 362 down to the window's lower edge.
    const int top = m_controls->geometry().bottom() + 1 + 2;
    const int each = std::max(0, (height() - top) / 2 - 1);
    const int w = std::max(0, width() - 6);
    m_forward->setGeometry(2, top, w, each);
    m_reverse->setGeometry(2, top + each + 2, w, each);
}

void CScopeDlg::start()
{
    setWindowTitle(QStringLiteral("Processed Signal Viewer"));
    layoutPanes();
    // The grids are recomputed after layoutPanes(), when the panes have their final size.
    m_forward->recomputeGrid();
    m_reverse->recomputeGrid();
    // For a file, or without a connection, scope mode is not entered, and so there is nothing to
    // restore on leaving.
    if (m_mode == Mode::Live && m_connected)
        m_session.enter();
    // Set only after enter() has returned. Until then Close stays disabled in live mode, and with
    // a connected meter offerLeave() treats the dialog as busy.
    m_started = true;
    updateControls();
    SetStatusReady();
}

void CScopeDlg::updateControls()
{
    const bool file = m_mode == Mode::File;
    const bool live = m_connected && m_session.entered();   // L
    const bool running = m_loop.running();                    // R
    // The state in which a sweep may be started or set up: scope mode entered, the loop at rest
    // and no file mode. Path, zoom and signal type are therefore locked while sweeps run.
    const bool sweepIdle = live && !running && !file;
    for (QWidget* w : {static_cast<QWidget*>(m_zoom), static_cast<QWidget*>(m_path),
                       static_cast<QWidget*>(m_zoomLabel), static_cast<QWidget*>(m_pathLabel),
                       static_cast<QWidget*>(m_waveform), static_cast<QWidget*>(m_envelope),
                       static_cast<QWidget*>(m_single), static_cast<QWidget*>(m_continuous),
                       static_cast<QWidget*>(m_restore)})
        w->setEnabled(sweepIdle);
    // The last sweep can still be saved once the meter has its set back.
    m_save->setEnabled(sweepIdle || (m_session.restored() && m_session.hasTrace()));
    // These two stay usable during a run, because pass() reads both boxes again at each sweep.
    m_buildHistory->setEnabled(live && !file);
    m_displayVariables->setEnabled(live && !file);
    m_pause->setEnabled(live && running && !file);
    // After the restore the last traces can still be printed or replaced.
    const bool pictures = (live && !running) || file || m_session.restored();
    m_print->setEnabled(pictures);
    m_open->setEnabled(pictures);
    // Live: only once the meter has its parameters back, or when scope mode
    // never changed them.
    const bool nothingToRestore = m_started && !m_session.entered() && !m_session.busy();
    // While this is disabled, Escape and the title bar's button lead to offerLeave() through
    // reject().
    m_close->setEnabled(file || m_session.restored() || nothingToRestore);
}

// The loop's callbacks at the start and end of a run only recompute the controls, since running()
// is one of the inputs.
void CScopeDlg::runStarting(bool)
{
    updateControls();
}

void CScopeDlg::runEnded()
{
    updateControls();
}

void CScopeDlg::closeWindow()
{
    // The loop found no connection; scope mode stays as it is.
    updateControls();
}

void CScopeDlg::singleSweep()
{
    if (m_session.entered())
        m_loop.runOnce();
}

void CScopeDlg::continuous()
{
    if (!m_session.entered())
        return;
    // The constructor, pause() and done() leave the loop paused, so the pause has to be lifted
    // before run().
    m_loop.setPaused(false);
    m_loop.run();
}

// The controls are left alone here: they change in runEnded(), when the loop reports that the run
// is over.
void CScopeDlg::pause()
{
    m_loop.setPaused(true);
}

// The loop's work for one sweep, shared by Single Sweep and Continuous. Picture and read-outs are
// judged separately, so one can be refreshed without the other.
void CScopeDlg::pass(CLiveAcquisition&)
{
    setWindowTitle(QStringLiteral("Processed Signal Viewer Live Data"));
    const CScopeSession::Sweep sweep =
        m_session.sweep(m_path->value(), m_zoom->value(), m_envelope->isChecked() ? 1 : 0);
    // Requested before drawSweep(), so that it is in place for the first sweep drawn for the new
    // path.
    if (sweep.pathChanged)
        m_drawing.setRescale();
    // Without a valid waveform both panes keep the last picture.
    if (sweep.waveformValid) {
        m_drawing.drawSweep(m_forward->pane(), m_reverse->pane(), m_session.trace(), m_buildHistory->isChecked());
        m_forward->update();
        m_reverse->update();
    }
    if (!sweep.pathFailed && m_displayVariables->isChecked())
        showReadouts(m_session.readouts());
}

void CScopeDlg::showReadouts(const ScopeReadouts& readouts)
{
    const QStringList texts = ScopeReadoutTexts(readouts);
    // Expects at least six texts, one for each label.
    for (int i = 0; i < 6; ++i)
        m_readouts[size_t(i)]->setText(texts[i]);
}

QStringList CScopeDlg::readoutTexts() const
{
    QStringList out;
    for (QLabel* label : m_readouts)
        out << label->text();
    return out;
}

bool CScopeDlg::readoutsShown() const
{
    // isHidden() reports the label's own setting; isVisible() would also be false while the dialog
    // itself is not on the screen.
    return !m_readouts[0]->isHidden();
}

bool CScopeDlg::restoreConfig()
{
    // A restore uses the same meter as the loop and the session, so it is refused while either is
    // at work. False here means that nothing was tried.
    if (!m_connected || m_loop.running() || m_session.busy())
        return false;
    const bool ok = m_session.restore();
    // Needed after a failure as well, since the enabled buttons depend on where the session now
    // stands.
    updateControls();
    return ok;
}

bool CScopeDlg::saveTrace()
{
    FileChoice request;
    request.title = QStringLiteral("Save As");
    request.filter = QStringLiteral("CSV Files (*.csv)|*.csv|All Files (*.*)|*.*||");
    request.defaultExtension = QStringLiteral("csv");
    QString path;
    // A cancelled choice returns false without a message; only a failed write is reported.
    if (!ChooseSaveFile(request, path))
        return false;
    QString error;
    if (!WriteScopeTrace(path, m_session.trace(), &error)) {
        host().message(error);
        return false;
    }
    return true;
}

bool CScopeDlg::openTrace()
{
    FileChoice request;
    request.title = QStringLiteral("Open");
    request.filter = QStringLiteral("CSV Files (*.csv)|*.csv|DAT Files (*.dat)|*.dat|All Files (*.*)|*.*||");
    QString path;
    if (!host().chooseOpenFile(request, path))
        return false;
    // Read into a local trace first, so a failed read leaves the panes and read-outs as they were.
    // The session's own trace is not replaced, and Save goes on writing that one.
    ScopeTrace trace;
    QString error;
    if (!ReadScopeTraceFile(path, trace, &error)) {
        host().message(error);
        return false;
    }
    // Read-outs found in the file are shown even with "Display Variables" off; the box itself
    // keeps its state.
    if (trace.hasReadouts) {
        showReadouts(trace.readouts);
        for (QLabel* label : m_readouts)
            label->setVisible(true);
    }
    setWindowTitle(QStringLiteral("Processed Signal Viewer File: ") + FileTitleOf(path));
    m_drawing.drawFile(m_forward->pane(), m_reverse->pane(), trace);
    m_forward->update();
    m_reverse->update();
    return true;
}

QImage CScopeDlg::picture()
{
    // grab() renders the dialog and its child widgets, so the picture includes the controls as
    // well as the two panes.
    return grab().toImage();
}

bool CScopeDlg::print()
{
    return PrintPicture(picture(), QStringLiteral("ScopeMode"));
}

void CScopeDlg::finish()
{
    done(QDialog::Accepted);
}

void CScopeDlg::done(int result)
{
    // Closing pauses the loop and stops the start timer, so that start() cannot enter scope mode,
    // and with it change the meter's settings, for a dialog that has been closed.
    m_loop.setPaused(true);
    if (auto* timer = findChild<QTimer*>(QStringLiteral("startTimer")))
        timer->stop();
    QDialog::done(result);
}

// Returns true once the dialog has been closed, and false when it stays open because it is busy,
// the restore failed or the user chose to stay.
bool CScopeDlg::offerLeave()
{
    // The last condition covers the short time before the start timer has fired, when start() is
    // still about to enter scope mode. The loop is only asked to pause, so the user has to try
    // again.
    if (m_session.busy() || m_loop.running() || (m_mode == Mode::Live && m_connected && !m_started)) {
        m_loop.setPaused(true);
        host().message(QStringLiteral("Scope mode is busy with the flowmeter; acquisition is being stopped.\n\n"
                                      "Try again when it has finished: the flowmeter parameters are offered "
                                      "back before leaving."));
        return false;
    }
    // Yes restores, and a failed restore keeps the dialog open. No leads to a second question,
    // which names the file holding the parameters; only a Yes there leaves without a restore.
    if (m_session.entered()) {
        if (host().askYesNo(QStringLiteral("Scope mode has changed the flowmeter parameters.\n\n"
                                           "Restore them to the flowmeter now?"))) {
            const bool ok = m_session.restore();
            updateControls();
            if (!ok)
                return false;
        } else if (!host().askYesNo(QStringLiteral("The flowmeter keeps the settings of scope mode (a single "
                                                   "path enabled) until its parameters are restored.\n"
                                                   "The parameters received on entry stay in\n%1\n\n"
                                                   "Leave scope mode without restoring them?")
                                        .arg(m_session.tempFile()))) {
            return false;
        }
    }
    // Reached when scope mode was not entered, when the restore succeeded, or when the user
    // accepted leaving the settings as they are.
    finish();
    return true;
}

void CScopeDlg::reject()
{
    // The button's state, as worked out by updateControls(), decides for Escape and the title bar
    // too, so the rule for a plain close is kept in one place.
    if (m_close->isEnabled()) {
        finish();
        return;
    }
    offerLeave();
}
