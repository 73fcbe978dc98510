/*
 * Shows a stored data set as a graph in a modal window. The constructor only prepares the window
 * and starts a short timer; firstTick then sets up the graph and asks which variables to plot.
 * Each accepted selection goes through synchroniseAndLoad, which reads the data while the window
 * shows progress and handles events. m_loading guards that stretch against a second load or an
 * early close.
 */
#include "graphs/data_graph_window.h"
#include "widgets/help_key.h"

#include "base/file_utils.h"
#include "graphs/graph_data_select_dialog.h"
#include "meter/meter.h"
#include "platform/host.h"
#include "platform/pump.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

// Returns Accepted for the close button. Rejected covers a missing meter, a graph that could not
// be created, a cancelled first selection, Escape and the data set button.
int CDataGraph::run(CMeter* meter, const QString& folder, DataSetKind kind, const QString& entry, QWidget* parent)
{
    if (!meter) {
        host().message(QStringLiteral("A flowmeter type must be chosen first"));
        return QDialog::Rejected;
    }
    CDataGraph window(*meter, folder, kind, entry, parent);
    if (!window.graph().isCreated()) {
        host().message(window.graph().errorString());
        return QDialog::Rejected;
    }
    return window.exec();
}

CDataGraph::CDataGraph(CMeter& meter, const QString& folder, DataSetKind kind, const QString& entry, QWidget* parent)
    : CGraphWindow(parent), m_meter(meter), m_folder(folder), m_kind(kind), m_entry(entry)
{
    setObjectName(QStringLiteral("DataGraph"));
    // Leaves the window unwired when there is no graph; run() checks for this before it calls
    // exec().
    if (!createGraph())
        return;
    m_meter.setDataSetKind(int32_t(kind));
    setWindowTitle(QStringLiteral("Historical Data Review"));
    m_pause->hide();
    m_graph.widget()->hide();
    m_help->hide();
    m_progress->hide();
    setUpLayout(true);

    connect(m_close, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(m_dataSet, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(m_dataSeries, &QPushButton::clicked, this, &CDataGraph::dataSeries);
    connect(m_graphButton, &QPushButton::clicked, this, [this] { m_graph.EditGraphSettings(this); });
    connect(m_print, &QPushButton::clicked, this, [this] { printPicture(QStringLiteral("Datagraph")); });
    connect(m_save, &QPushButton::clicked, this, [this] { savePicture(); });
    connect(m_help2, &QPushButton::clicked, this, [] { host().showHelp(QStringLiteral("datagraph")); });
    installHelpKey(this, QStringLiteral("datagraph"));

    // The timer fires from the event loop that exec() starts, so the selection dialog opens over a
    // running window.
    auto* start = new QTimer(this);
    start->setObjectName(QStringLiteral("startTimer"));
    start->setSingleShot(true);
    connect(start, &QTimer::timeout, this, &CDataGraph::firstTick);
    start->start(kOpenDelayMs);
}

CDataGraph::~CDataGraph() = default;

void CDataGraph::setUpGraph()
{
    m_graph.widget()->show();
    SetUpHistoricalGraph(m_graph);
}

void CDataGraph::firstTick()
{
    m_initialised = true;
    setUpGraph();
    computeMinimumSize();
    setLayoutReady(true);
    setStatusLine(m_entry);

    GraphSelectOptions o;
    o.meter = &m_meter;
    o.kind = m_kind;
    o.folder = m_folder;
    o.caption = QStringLiteral("Data Set ") + m_entry;
    o.startEmpty = true;
    o.group = 0;
    if (m_meter.modelCode() == 2) {
        o.skipQualification = true;
        o.allowed = kAllowEverything;
    }
    // Without a first selection there is nothing to plot, so cancelling ends the window too. In
    // dataSeries() a cancel keeps the present graph.
    if (CGraphDataSelect::run(o, this) != QDialog::Accepted) {
        done(QDialog::Rejected);
        return;
    }
    synchroniseAndLoad();
}

void CDataGraph::dataSeries()
{
    // Events are handled during a load, so this can be called again before the load is done.
    if (m_loading)
        return;
    GraphSelectOptions o;
    o.meter = &m_meter;
    o.kind = m_kind;
    o.folder = m_folder;
    o.caption = m_entry;
    if (CGraphDataSelect::run(o, this) == QDialog::Accepted)
        synchroniseAndLoad();
    setStatusLine(m_entry);
}

// Takes the selection from the settings file, not from the dialog. The flag must surround the
// whole load, because the window passes itself along for progress and event handling.
void CDataGraph::synchroniseAndLoad()
{
    const GraphSelection selection = PlottedSelection(AppSettingsPath(), m_meter.modelCode());
    m_loading = true;
    const AxisCounts counts = ShowHistoricalSelection(m_graph, selection, m_records, m_added, m_folder, m_kind,
                                                      m_meter.modelCode(), *this);
    m_loading = false;
    m_left = counts.left;
    m_right = counts.right;
}

void CDataGraph::reject()
{
    // Reading hides the buttons that end the window; Escape waits as well.
    if (m_loading)
        return;
    QDialog::reject();
}

void CDataGraph::setBusy(bool busy)
{
    // The buttons and the progress bar replace each other, so none of these actions can be clicked
    // during a load.
    for (QWidget* w : {m_close, m_print, m_save, m_dataSeries, m_dataSet})
        w->setVisible(!busy);
    m_progress->setVisible(busy);
}

void CDataGraph::setProgress(int value, int maximum)
{
    // The range goes first, since a progress bar ignores values outside its current range.
    m_progress->setRange(0, maximum);
    m_progress->setValue(value);
}

void CDataGraph::pumpEvents() { PumpMessages(); }
