/*
 * Puts the desktop program together: it makes the controller, the main window and the printer,
 * installs its own host in place of the current one, and tells the controller which dialog belongs
 * to which command. The controller then calls these functions with the meter when a command runs.
 * The destructor takes the global hooks out again and puts the earlier host back.
 */
#include "app/desktop_shell_window.h"
#include "base/file_utils.h"
#include "graphs/active_graph_window.h"
#include "graphs/data_graph_window.h"
#include "live/series_select_dialog.h"
#include "link/connect_dialog.h"
#include "live/path_vars_window.h"
#include "live/scope_dialog.h"
#include "datalog/datalog_coll_dialog.h"
#include "datalog/datalog_par_dialog.h"
#include "datalog/translate_dialog.h"
#include "meter/meter_log_adapter.h"
#include "dialogs/set_clock_dialog.h"
#include "dialogs/sys_par_dialog.h"
#include "dialogs/vol_set_dialog.h"
#include "widgets/help_window.h"

DesktopShell::DesktopShell(const QString& startFolder)
    : m_previousHost(&host()), m_app(startFolder), m_frame(m_app), m_printer(&m_frame)
{
    // The host gets its connection dialog, help viewer and main window before it becomes the
    // current one, so the first request through host() finds them in place.
    m_host.setConnectionDialog(&CConnect::run);
    m_host.setHelpViewer(&CHelpWindow::showPage);
    m_host.setMainWindow(&m_frame);
    setHost(&m_host);
    setParameterPrinter(&m_printer);
    // The file title is fetched when the dialog opens, not when it is registered, so it names the
    // parameter file current at that moment.
    m_app.setCommandDialog(cmd::PathVariables, [this](CMeter& meter) {
        CPathVars::run(&meter, FileTitleOf(m_app.currentFile()), &m_frame);
    });
    m_app.setCommandDialog(cmd::DisplayRetrievedLog, [this](CMeter& meter) {
        CSeriesSelect::run(&meter, CSeriesSelect::RecordView, &m_frame);
    });
    m_app.setCommandDialog(cmd::DatalogSetup, [this](CMeter& meter) {
        // The adapter presents the meter to the datalog dialogs and lives only as long as this one
        // call.
        CMeterLogAdapter logger(meter);
        CDatalogPar::run(&logger, &m_frame);
    });
    m_app.setCommandDialog(cmd::RetrieveLog, [this](CMeter& meter) {
        CMeterLogAdapter logger(meter);
        CDatalogColl::run(&logger, &m_frame);
    });
    m_app.setCommandDialog(cmd::TranslateLog, [this](CMeter& meter) {
        CMeterLogAdapter logger(meter);
        CTranslate::run(&logger, &m_frame);
    });
    m_app.setCommandDialog(cmd::GraphData, [this](CMeter& meter) {
        CActiveGraph::run(&meter, FileTitleOf(m_app.currentFile()), &m_frame);
    });
    m_app.setCommandDialog(cmd::ReviewHistorical, [this](CMeter& meter) {
        CSeriesSelect::run(&meter, CSeriesSelect::Graph, &m_frame);
    });
    // The selection dialog opens graphs through this function. It captures nothing and works only
    // with what it is passed.
    CSeriesSelect::setGraphOpener([](CMeter& meter, const QString& folder, DataSetKind kind, const QString& entry,
                                     QWidget* parent) { return CDataGraph::run(&meter, folder, kind, entry, parent); });
    m_app.setCommandDialog(cmd::SystemParams, [this](CMeter& meter) { CSysPar::run(&meter, &m_frame); });
    m_app.setCommandDialog(cmd::SetClock, [this](CMeter& meter) { CSetClock::run(&meter, &m_frame); });
    m_app.setCommandDialog(cmd::SetVolume, [this](CMeter& meter) { CVolSet::run(&meter, &m_frame); });
    // While scope mode is entered, leaving the program or disconnecting first
    // offers the restore.
    const auto scope = [this](CMeter& meter, CScopeDlg::Mode mode) {
        CScopeDlg dialog(meter, mode, &m_frame);
        // The guard refers to the dialog on this stack frame, so it has to be removed after exec()
        // and before the dialog is destroyed. In between, the controller can ask it whether
        // leaving is allowed.
        const int guard = m_app.addLeaveGuard([&dialog] { return dialog.offerLeave(); });
        dialog.exec();
        m_app.removeLeaveGuard(guard);
    };
    // The helper is copied into both commands, because the local one ends with the constructor.
    m_app.setCommandDialog(cmd::ScopeMode, [scope](CMeter& meter) { scope(meter, CScopeDlg::Mode::Live); });
    m_app.setCommandDialog(cmd::DisplaySavedWaveforms,
                           [scope](CMeter& meter) { scope(meter, CScopeDlg::Mode::File); });
}

DesktopShell::~DesktopShell()
{
    // This runs before the members are destroyed, so neither the printer nor the host is still
    // registered when it goes away.
    setParameterPrinter(nullptr);
    m_host.setMainWindow(nullptr);
    setHost(m_previousHost);
}

void DesktopShell::show()
{
    m_frame.show();
    m_frame.setTitle(QString::fromLatin1(CPelion32App::kIdleTitle));
    // Shown after the window, so the operator sees the program start and then learns that logged
    // data has nowhere to go.
    if (!m_app.dataFolderReady())
        m_host.message(QStringLiteral("Unable to create the data folder\n%1/Data\n\nLogged data cannot be stored.")
                           .arg(m_app.startFolder()));
}
