/*
 * Shows a live graph of a meter's readings in a modal window. run() asks about logging, builds the
 * window and executes it; the constructor only starts a timer, whose tick() lets the user choose
 * the series and then enters m_loop.run(). The loop is built with a reference to the window, and
 * runStarting(), showPoll(), freshnessChanged() and closeWindow() are the window's side of it.
 * m_records ties the halves together: synchronise() brings it in line with the saved selection,
 * and showPoll() plots through it.
 */
#include "graphs/active_graph_window.h"
#include "widgets/help_key.h"

#include "base/file_utils.h"
#include "datalog/time_stamp.h"
#include "graphs/graph_data_select_dialog.h"
#include "graphs/live_graph.h"
#include "meter/meter.h"
#include "platform/host.h"
#include "platform/ole_date.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

void CActiveGraph::run(CMeter* meter, const QString& fileTitle, QWidget* parent)
{
    if (!meter) {
        host().message(QStringLiteral("A flowmeter type must be chosen first"));
        return;
    }
    // Asked before the window is built, because the constructor starts the log.
    const bool log = host().askYesNo(QStringLiteral("Do You want to log data to the PC?"));
    CActiveGraph window(*meter, fileTitle, log, parent);
    if (!window.graph().isCreated()) {
        host().message(window.graph().errorString());
        return;
    }
    window.exec();
}

CActiveGraph::CActiveGraph(CMeter& meter, const QString& fileTitle, bool log, QWidget* parent)
    : CGraphWindow(parent), m_meter(meter), m_fileTitle(fileTitle),
      m_loop(meter, *this, LiveLoopRules::forGraph(meter.modelCode()))
{
    setObjectName(QStringLiteral("ActiveGraph"));
    setWindowTitle(QStringLiteral("Data Graph"));
    // Leaves before any button is connected or the timer started; run() tests isCreated() and does
    // not execute such a window.
    if (!createGraph())
        return;
    meter.setPlayback(false);
    if (log)
        m_loop.log().start();
    m_dataSet->hide();
    m_help2->hide();
    m_progress->hide();
    showButtons(false);
    setUpLayout(false);
    // In the button row where "Data Set" is in the historical graph.
    m_staleLine = new QLabel(this);
    m_staleLine->setObjectName(QStringLiteral("staleLine"));
    m_staleLine->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    // Read after setUpLayout(), so that the label takes the place the hidden button was given. It
    // ends 6 pixels before the graph button but is at least 60 wide: from 100 to a button at 300
    // gives 194, while a button at 150 would give 44 and so 60.
    const QRect row = m_dataSet->geometry();
    m_staleLine->setGeometry(row.left(), row.top(), std::max(60, m_graphButton->geometry().left() - 6 - row.left()),
                             row.height());
    m_staleLine->hide();
    // Anchored on both sides, the label stretches with the window.
    m_anchors.AddControl(m_staleLine, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM);

    connect(m_pause, &QPushButton::clicked, this, &CActiveGraph::togglePause);
    connect(m_close, &QPushButton::clicked, this, &CActiveGraph::requestClose);
    connect(m_dataSeries, &QPushButton::clicked, this, &CActiveGraph::dataSeries);
    connect(m_graphButton, &QPushButton::clicked, this, [this] { m_graph.EditGraphSettings(this); });
    connect(m_print, &QPushButton::clicked, this, [this] { printPicture(QStringLiteral("Activegraph")); });
    connect(m_save, &QPushButton::clicked, this, [this] { savePicture(); });
    connect(m_help, &QPushButton::clicked, this, [] { host().showHelp(QStringLiteral("activegraph")); });
    installHelpKey(this, QStringLiteral("activegraph"));

    // The window is on screen before anything is polled.
    m_timer.setObjectName(QStringLiteral("pollTimer"));
    // One start gives one tick. tick() enters the poll loop itself, so a repeating timer is not
    // wanted; togglePause() starts the timer again to resume.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CActiveGraph::tick);
    m_timer.start(kOpenDelayMs);
}

CActiveGraph::~CActiveGraph() = default;

void CActiveGraph::showButtons(bool paused)
{
    m_pause->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    for (QWidget* w : {m_print, m_save, m_dataSeries})
        w->setEnabled(paused);
}

void CActiveGraph::tick()
{
    m_timer.stop();
    m_loop.setPaused(false);
    if (m_firstRun) {
        // Cleared before the selection dialog opens, so this branch is entered only once.
        m_firstRun = false;
        computeMinimumSize();
        GraphSelectOptions o;
        o.meter = &m_meter;
        o.caption = QStringLiteral("Real Time Data Selection");
        o.skipQualification = true;
        o.startEmpty = true;
        o.allowed = kAllowEverything;
        o.group = 0;
        const int answer = CGraphDataSelect::run(o, this);
        setLayoutReady(true);
        // Without a first selection there is nothing to plot: the loop is told to close, and this
        // tick returns without running it.
        if (answer != QDialog::Accepted) {
            m_loop.setPaused(true);
            m_loop.requestClose();
            return;
        }
    }
    // Reached on the first run and on each resume, so a selection saved during a pause is taken up
    // before polling goes on.
    synchronise();
    m_loop.run();
}

void CActiveGraph::synchronise()
{
    // The selection dialog hands over no series; its choice is read back from the application
    // settings for this meter model. The dialog must therefore have saved it before this call.
    const GraphSelection selection = PlottedSelection(AppSettingsPath(), m_meter.modelCode());
    SynchroniseSeries(m_graph, selection, m_records, PaletteRule::AddedSoFar, m_added);
    SetStatusReady();
}

void CActiveGraph::togglePause()
{
    if (m_loop.closed())
        return;
    // Applies to pausing and resuming alike: with no series neither is possible.
    if (m_records.empty()) {
        host().message(QStringLiteral("Select data to view first"));
        return;
    }
    if (!m_loop.paused()) {
        // Pausing only sets the loop's flag. Resuming clears it and starts the timer, so the loop
        // is entered again from tick() and not from inside this click.
        m_loop.setPaused(true);
        return;
    }
    m_loop.setPaused(false);
    m_timer.start(kResumeDelayMs);
}

void CActiveGraph::dataSeries()
{
    // synchronise() changes m_records, which showPoll() also uses, so the series may be changed
    // only while polling is paused.
    if (!m_loop.paused())
        return;
    GraphSelectOptions o;
    o.meter = &m_meter;
    o.caption = QStringLiteral("Real Time Data Selection");
    o.skipQualification = true;
    o.startEmpty = false;
    o.allowed = kAllowEverything;
    o.group = 0;
    if (CGraphDataSelect::run(o, this) == QDialog::Accepted)
        synchronise();
}

void CActiveGraph::setUpGraph()
{
    SetUpGraphLook(m_graph, QStringLiteral("Real Time Graph"), 3);
    m_graph.SetAxisAutoMax(1, 1);
    m_graph.SetAxisAutoMin(1, 1);
    // The right axis follows its data too: its fixed 0 .. 10 would hide most readings.
    m_graph.SetAxisAutoMax(3, 1);
    m_graph.SetAxisAutoMin(3, 1);
    m_graph.SetZoomEnable(false);
    m_graph.SetPanEnable(false);
    m_graph.RedrawGraph();
}

void CActiveGraph::runStarting(bool firstRun)
{
    // Later runs leave the graph as it stands; setting it up again after a pause would overwrite
    // what the user changed through EditGraphSettings().
    if (firstRun)
        setUpGraph();
}

void CActiveGraph::showPoll()
{
    // Taken once, so the title and the plotted point carry the same time.
    const QDateTime now = LocalNow();
    // The C locale keeps day and month names in English on any system. The two-argument arg()
    // fills both places in one pass, so a "%2" within the file title stays plain text.
    setWindowTitle(QStringLiteral("%1 %2").arg(
        m_fileTitle, QLocale::c().toString(now, QStringLiteral("ddd MMM dd HH:mm:ss yyyy"))));
    SetStatusText(QStringLiteral("Refreshing graph..."));
    AppendLivePoll(m_graph, m_meter, m_records, oleDateFromDateTime(now));
    m_graph.UpdateCtrl();
}

void CActiveGraph::showLogStatus(const QString&)
{
    // The text passed in is not used; the line is made from the log's own state.
    const CLiveLog& log = m_loop.log();
    setStatusLine(log.isOn() ? QStringLiteral("Data is being logged to folder:") + FileNameOf(log.folder())
                             : QStringLiteral("Data is not being logged"));
}

void CActiveGraph::closeWindow()
{
    // Stopped first, so that a tick still pending after a resume cannot enter the loop once the
    // dialog has ended. The qualified call runs QDialog's own done() and passes by any override.
    m_timer.stop();
    QDialog::done(QDialog::Accepted);
}

void CActiveGraph::freshnessChanged(const LiveFreshness& freshness)
{
    // The label is created only after the graph, so it is tested before use.
    if (!m_staleLine)
        return;
    m_staleLine->setText(freshness.text());
    m_staleLine->setVisible(freshness.stale);
    m_staleLine->setToolTip(freshness.text());
}

QString CActiveGraph::staleText() const
{
    // The hidden label keeps its last text, so the stale flag decides whether that text is given
    // out.
    return m_staleLine && m_loop.freshness().stale ? m_staleLine->text() : QString();
}
