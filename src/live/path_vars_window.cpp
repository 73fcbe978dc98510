/*
 * Shows a meter's live values in a modal window and redraws them after each good poll. The
 * constructor sets up the form and, if asked, the log; a short timer then hands control to m_loop,
 * which polls and calls back through showPoll(), pausedChanged() and closeWindow(). display()
 * formats what the meter holds for the selected section, so a change of section needs no new poll.
 * Pause and Close are passed on to the loop.
 */
#include "live/path_vars_window.h"
#include "widgets/help_key.h"

#include "datalog/time_stamp.h"
#include "meter/meter.h"
#include "platform/host.h"
#include "widgets/display_grid.h"

#include <QLocale>
#include <QPushButton>
#include <QTimer>

// display() hands the meter's NoValue to the form's putValue(), so the two sentinels must be the
// same number.
static_assert(CPathVarsForm::kNoValue == NoValue);

CPathVarsForm::SectionState SectionStatusOf(CMeter& meter, int s)
{
    CPathVarsForm::SectionState status;
    status.failed = meter.IsSectionFailed(s);
    status.pathSubstitution = meter.IsPathSubstitution(s);
    status.learnMode = meter.IsLearnMode(s);
    status.full = meter.IsSectionFull(s);
    status.integrationMethod = meter.GetIntegrationMethod(s);
    return status;
}

// ---- the monitor ----------------------------------------------------------------

void CPathVars::run(CMeter* meter, const QString& fileTitle, QWidget* parent)
{
    if (!meter) {
        host().message(QStringLiteral("A flowmeter type must be chosen first"));
        return;
    }
    // Asked before the window is built, because the constructor already starts the logging run.
    const bool log = host().askYesNo(QStringLiteral("Do You want to log data to the PC?"));
    CPathVars window(*meter, fileTitle, log, parent);
    window.exec();
}

CPathVars::CPathVars(CMeter& meter, const QString& fileTitle, bool log, QWidget* parent)
    : CPathVarsForm(parent), m_meter(&meter), m_fileTitle(fileTitle),
      m_loop(meter, *this, LiveLoopRules::forMonitor(meter.modelCode()))
{
    setObjectName(QStringLiteral("PathVars"));
    setWindowTitle(QStringLiteral("Path Variables"));
    if (log)
        m_loop.log().start();
    // Read after start(): when the folder could not be created the run is off, and the line says
    // so.
    setStatusLine(m_loop.log().statusText());

    meter.setPlayback(false);
    showSections(meter.isModel(ModelCode::M2930) || meter.isModel(ModelCode::M2930Plus));
    selectSection(0);
    useMonitorControls();
    // The callback for later changes also sets the first state: the button reads Pause, and Save
    // and Print wait until polling is paused.
    pausedChanged(false);

    connect(m_pause, &QPushButton::clicked, this, &CPathVars::togglePause);
    connect(m_close, &QPushButton::clicked, this, &CPathVars::requestClose);
    connect(m_help, &QPushButton::clicked, this, [] { host().showHelp(QStringLiteral("pathvars")); });
    installHelpKey(this, QStringLiteral("pathvars"));

    // The window is on screen before the first poll.
    auto* start = new QTimer(this);
    // closeWindow() looks the timer up by this name, so the two strings must match.
    start->setObjectName(QStringLiteral("startTimer"));
    start->setSingleShot(true);
    connect(start, &QTimer::timeout, this, [this] { m_loop.run(); });
    start->start(int(kOpenDelayMs));
}

CPathVars::~CPathVars() = default;

void CPathVars::pausedChanged(bool paused)
{
    m_pause->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    m_save->setEnabled(paused);
    m_print->setEnabled(paused);
}

// Escape and the title bar's close button arrive here too, and so take the same route as Close
// instead of ending the dialog under a running loop.
void CPathVars::reject()
{
    requestClose();
}

void CPathVars::closeWindow()
{
    // A close within the first 40 ms comes before the timer has fired; without the stop the loop
    // could still start for a closed window.
    if (auto* start = findChild<QTimer*>(QStringLiteral("startTimer")))
        start->stop();
    QDialog::done(QDialog::Accepted);
}

void CPathVars::showPoll()
{
    m_shownOnce = true;
    // The time of the poll: a section shown again later keeps it.
    setWindowTitle(QStringLiteral("%1 %2").arg(
        m_fileTitle, QLocale::c().toString(LocalNow(), QStringLiteral("ddd MMM dd HH:mm:ss yyyy"))));
    display();
    grid()->update();
}

void CPathVars::sectionChosen(int index)
{
    selectSection(index);
    // display() skips paths that are not shown, so without this the previous section's numbers
    // would stay in their columns.
    clearValueCells();
    // Until the first good poll there is nothing from this window's loop to show, and the cells
    // stay blank.
    if (m_shownOnce)
        display();
    grid()->update();
}

void CPathVars::display()
{
    CMeter& meter = *m_meter;
    const int s = selectedSection();
    const auto number = [](const char* format, float value) {
        return value == NoValue ? QString() : QString::asprintf(format, double(value));
    };
    setField(Flow, number("%.3f", meter.GetSectionFlow(s)));
    setField(Volume, number("%.0f", meter.GetSectionVolume(s)));
    setField(SectionLevel, number("%.3f", meter.GetSectionLevel(s)));
    setField(Temperature, number("%.3f", meter.GetSectionTemperature(s)));
    if (meter.IsSectionStatusValid(s))
        putSectionStatus(SectionStatusOf(meter, s));

    CDisplayGrid& g = *grid();
    for (int p = 0; p < LiveData::kPaths; ++p) {
        if (!meter.IsPathShown(s, p))
            continue;
        const int c = p + 1;
        if (meter.IsPathOutOfWater(s, p)) {
            // The whole range is blanked before the X is set, so no reading from when the path was
            // under water stays beside it.
            for (int r = RowVelocity; r <= RowDetection; ++r)
                g.SetCellText(r, c, QString());
            g.SetCellText(RowOutOfWater, c, QStringLiteral("X"));
            continue;
        }
        putValue(RowVelocity, c, "%.3f", meter.GetPathVelocity(s, p));
        putValue(RowGainDb, c, "%.1f", meter.GetPathGainDb(s, p));
        putValue(RowGainPct, c, "%.1f", meter.GetPathGainPercent(s, p));
        putValue(RowSnr, c, "%.1f", meter.GetPathSnr(s, p));
        // NoValue passes through unscaled so that it still compares equal to the sentinel. A real
        // value is multiplied: 0.0001234 with 1e6 is shown as 123.4.
        const auto scaled = [](float v, double factor) { return v == NoValue ? double(NoValue) : double(v) * factor; };
        putValue(RowTravelFwd, c, "%.1f", scaled(meter.GetForwardTravel(s, p), 1e6));
        putValue(RowTravelRev, c, "%.1f", scaled(meter.GetReverseTravel(s, p), 1e6));
        putValue(RowDeltaTime, c, "%.1f", scaled(meter.GetDeltaTime(s, p), 1e9));
        putValue(RowVSound, c, "%.1f", meter.GetSoundVelocity(s, p));
        putValue(RowEnvelopeFwd, c, "%.1f", scaled(meter.GetForwardEnvelope(s, p), 1e6));
        putValue(RowEnvelopeRev, c, "%.1f", scaled(meter.GetReverseEnvelope(s, p), 1e6));
        g.SetCellText(RowOutOfWater, c, QString());
        g.SetCellText(RowFail, c, meter.IsPathFailed(s, p) ? QStringLiteral("X") : QString());
        g.SetCellText(RowVelocityError, c, meter.IsPathVelocityError(s, p) ? QStringLiteral("X") : QString());
        g.SetCellText(RowDetection, c, meter.IsZeroCrossing(s, p) ? QStringLiteral("ZC") : QStringLiteral("EN"));
    }

    if (meter.IsOpenChannel()) {
        const int32_t levels = meter.GetAllLevelEnable();
        for (int i = 0; i < std::min(meter.levelCount(), 8); ++i) {
            // One bit for each level: with levels = 5 (binary 101), levels 0 and 2 are written, to
            // columns 1 and 3.
            if (!(levels & (1 << i)))
                continue;
            putValue(RowLevel, i + 1, "%.3f", meter.GetLevelValue(i));
            QString text;
            switch (meter.GetLevelStatus(i)) {
            case 1: text = QStringLiteral("< Min MA"); break;
            case 2: text = QStringLiteral("Failed"); break;
            case 3: text = QStringLiteral("NG Paths"); break;
            default: text = QStringLiteral("Good"); break;
            }
            g.SetCellText(RowLevelStatus, i + 1, text);
        }
    }
}
