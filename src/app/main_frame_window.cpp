#include "app/main_frame_window.h"
#include "app/connection_pane_window.h"
#include "app/about_dialog.h"
#include "app/child_view_window.h"
#include "app/delta_dialog.h"
#include "base/inistore.h"
#include "link/traffic_window.h"
#include "app/audit_window.h"
#include "app/model_selection_dialog.h"
#include "widgets/screen_fit.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusTipEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

namespace {
const QString kFrame = QStringLiteral("Application\\Frame");

QLabel* indicator(const QString& text, QWidget* parent)
{
    // A lock key's pane; its state cannot be read portably, so it stays blank
    // at the width the text needs.
    auto* label = new QLabel(parent);
    // Gives names such as "indicatorCAP", by which the pane can be found among the window's
    // children.
    label->setObjectName(QStringLiteral("indicator") + text);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 8);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    return label;
}
}

CMainFrame::CMainFrame(CPelion32App& app, QWidget* parent) : QMainWindow(parent), m_app(app)
{
    setObjectName(QStringLiteral("mainFrame"));
    const QString file = app.settingsFile();
    const int left = GetInteger(kFrame, QStringLiteral("left"), kDefaultLeft, file);
    const int top = GetInteger(kFrame, QStringLiteral("top"), kDefaultTop, file);
    // "right" and "bottom" hold the width and height.
    const int width = GetInteger(kFrame, QStringLiteral("right"), kDefaultWidth, file);
    const int height = GetInteger(kFrame, QStringLiteral("bottom"), kDefaultHeight, file);
    // A placement stored on a larger screen, or the default on a small one,
    // is moved onto this screen so the status bar and menus stay in sight.
    QRect placement(left, top, width > 0 ? width : kDefaultWidth, height > 0 ? height : kDefaultHeight);
    const QScreen* screen = QGuiApplication::screenAt(placement.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        placement = fitOnScreen(placement, screen->availableGeometry());
    move(placement.topLeft());
    resize(placement.size());

    m_view = new CChildView(app.startFolder(), this);
    setCentralWidget(m_view);
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    m_connectionPane = new CConnectionPane(this);
    statusBar()->addPermanentWidget(m_connectionPane);
    statusBar()->addPermanentWidget(indicator(QStringLiteral("CAP"), this));
    statusBar()->addPermanentWidget(indicator(QStringLiteral("NUM"), this));
    statusBar()->addPermanentWidget(indicator(QStringLiteral("SCRL"), this));
    statusBar()->showMessage(QStringLiteral("Ready."));

    buildMenus();
    setWindowTitle(app.title());
    app.setUi(this);
    refreshCommands();
}

// Withdraws the pointer given to setUi in the constructor, so that the controller does not call
// into a destroyed window.
CMainFrame::~CMainFrame()
{
    m_app.setUi(nullptr);
}

// The menu owns the action; m_actions only refers to it for refreshCommands and action(). An id
// should be added once, since a second action with the same id would replace the first in the map
// and the first would no longer be refreshed.
QAction* CMainFrame::addCommand(QMenu* menu, int id, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setData(id);
    a->setObjectName(QStringLiteral("cmd%1").arg(id));
    // A command may change which others are allowed, hence the refresh right after it. The window
    // must still exist when run returns, because the refresh uses it.
    connect(a, &QAction::triggered, this, [this, id] {
        m_app.run(id);
        refreshCommands();
    });
    m_actions[id] = a;
    return a;
}

void CMainFrame::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    addCommand(file, cmd::Load, QStringLiteral("Load Parameters"));
    addCommand(file, cmd::Save, QStringLiteral("Save Parameters"));
    addCommand(file, cmd::Print, QStringLiteral("Print Flowmeter Parameters"));
    file->addSeparator();
    addCommand(file, cmd::Exit, QStringLiteral("E&xit"));

    QMenu* setup = menuBar()->addMenu(QStringLiteral("&Setup"));
    addCommand(setup, cmd::SystemParams, QStringLiteral("System Parameters"));
    addCommand(setup, cmd::ChangeModel, QStringLiteral("Change Flowmeter Model"));
    setup->addSeparator();
    addCommand(setup, cmd::DatalogSetup, QStringLiteral("Datalog Setup"));

    QMenu* operate = menuBar()->addMenu(QStringLiteral("&Operate"));
    addCommand(operate, cmd::Connect, QStringLiteral("&Connect"));
    addCommand(operate, cmd::Disconnect, QStringLiteral("&Disconnect"));
    operate->addSeparator();
    addCommand(operate, cmd::Receive, QStringLiteral("Receive Parameters"));
    addCommand(operate, cmd::Transmit, QStringLiteral("Transmit Parameters"));
    addCommand(operate, cmd::ShowDifferences, QStringLiteral("Show Differences"));
    addCommand(operate, cmd::CompareFiles, QStringLiteral("Compare Parameter Files"));
    operate->addSeparator();
    addCommand(operate, cmd::PathVariables, QStringLiteral("&Path Variables"));
    addCommand(operate, cmd::GraphData, QStringLiteral("Graph Data"));
    addCommand(operate, cmd::ScopeMode, QStringLiteral("Scope Mode"));
    operate->addSeparator();
    addCommand(operate, cmd::FlowmeterReset, QStringLiteral("Flowmeter Reset"));
    addCommand(operate, cmd::SetVolume, QStringLiteral("Set Volume"));
    addCommand(operate, cmd::GetVersion, QStringLiteral("Get Flowmeter Version"));
    addCommand(operate, cmd::SetClock, QStringLiteral("Set Flowmeter Clock"));
    if (m_app.extendedMenu()) {
        operate->addSeparator();
        addCommand(operate, cmd::StopDsp, QStringLiteral("Stop DSP"));
        addCommand(operate, cmd::StartDsp, QStringLiteral("Start DSP"));
    }

    QMenu* data = menuBar()->addMenu(QStringLiteral("&Data"));
    addCommand(data, cmd::RetrieveLog, QStringLiteral("Retrieve Logged Data"));
    addCommand(data, cmd::TranslateLog, QStringLiteral("Translate Logged Data"));
    addCommand(data, cmd::DisplayRetrievedLog, QStringLiteral("Display Retrieved Log"));
    addCommand(data, cmd::ReviewHistorical, QStringLiteral("Review Historical Data"));
    addCommand(data, cmd::DisplaySavedWaveforms, QStringLiteral("Display Saved Waveforms"));

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* bar = addCommand(view, cmd::StatusBar, QStringLiteral("&Status Bar"));
    bar->setCheckable(true);
    bar->setChecked(true);
    addCommand(view, cmd::BackgroundImage, QStringLiteral("&Background Image"));
    QAction* traffic = view->addAction(QStringLiteral("&Traffic"));
    traffic->setObjectName(QStringLiteral("actionTraffic"));
    connect(traffic, &QAction::triggered, this, &CMainFrame::showTraffic);
    QAction* audit = view->addAction(QStringLiteral("&Audit Trail"));
    audit->setObjectName(QStringLiteral("actionAuditTrail"));
    connect(audit, &QAction::triggered, this, &CMainFrame::showAuditTrail);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    addCommand(help, cmd::HelpTopics, QStringLiteral("&Help Topics"))->setShortcut(QKeySequence::HelpContents);
    help->addSeparator();
    addCommand(help, cmd::About, QStringLiteral("&About Pelion 32-Bit..."));

    for (QMenu* m : {file, setup, operate, data, view, help})
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::refreshCommands);
}

// Null for an id that has no menu item, such as cmd::StopDsp when the extended menu is off.
QAction* CMainFrame::action(int id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::refreshCommands()
{
    for (const auto& [id, a] : m_actions)
        a->setEnabled(m_app.isEnabled(id));
    if (QAction* bar = action(cmd::StatusBar))
        bar->setChecked(statusBar()->isVisible() || !isVisible());
    m_connectionPane->refresh(m_app);
}

int CMainFrame::chooseModel() { return CModelSelection::choose(this); }

void CMainFrame::setTitle(const QString& title) { setWindowTitle(title); }

void CMainFrame::focusMainWindow()
{
    activateWindow();
    m_view->setFocus();
}

// Goes through closeEvent, so the controller's close-down also runs when the request came from the
// controller itself.
void CMainFrame::closeMainWindow() { close(); }

void CMainFrame::toggleStatusBar() { statusBar()->setVisible(!statusBar()->isVisible()); }

void CMainFrame::showAbout()
{
    CAboutDlg dialog(this);
    dialog.exec();
}

void CMainFrame::showTraffic()
{
    // One window for the whole run: it keeps its frames while hidden.
    if (!m_traffic)
        m_traffic = new CTrafficWindow(this);
    m_traffic->show();
    m_traffic->raise();
    m_traffic->activateWindow();
}

void CMainFrame::showAuditTrail()
{
    if (!m_audit)
        m_audit = new CAuditWindow(this);
    m_audit->show();   // reads the log afresh
    m_audit->raise();
    m_audit->activateWindow();
}

// The dialog runs its own event loop here, so the meter must stay alive until exec returns.
void CMainFrame::showDifferences(CMeter& meter)
{
    CDelta dialog(meter, m_app.commCenter(), m_app.startFolder(), this);
    dialog.exec();
}

void CMainFrame::compareFiles(int model)
{
    if (!isValidModelCode(model))
        return;
    CDelta dialog(ModelCode(model), m_app.startFolder(), this);
    dialog.exec();
}

// The frame does not keep the keyboard focus but passes it on to the view.
void CMainFrame::focusInEvent(QFocusEvent* event)
{
    QMainWindow::focusInEvent(event);
    m_view->setFocus();
}

bool CMainFrame::event(QEvent* event)
{
    // Menu items carry no prompt; leaving one shows the idle text again.
    if (event->type() == QEvent::StatusTip && static_cast<QStatusTipEvent*>(event)->tip().isEmpty()) {
        // The base class would show the empty tip and leave the bar blank, so the event ends here.
        statusBar()->showMessage(QStringLiteral("Ready."));
        return true;
    }
    return QMainWindow::event(event);
}

// A minimized window stores nothing, and a maximized one only its flag, so the last normal
// placement survives both. An 800 by 600 window at (100, 50) is stored as left=100, top=50,
// right=800, bottom=600, which is how the constructor reads it.
void CMainFrame::storePlacement()
{
    const QString file = m_app.settingsFile();
    if (isMinimized())
        return;
    if (isMaximized()) {
        SetInteger(kFrame, QStringLiteral("maxxed"), 1, file);
        return;
    }
    SetInteger(kFrame, QStringLiteral("maxxed"), 0, file);
    SetInteger(kFrame, QStringLiteral("top"), pos().y(), file);
    SetInteger(kFrame, QStringLiteral("left"), pos().x(), file);
    SetInteger(kFrame, QStringLiteral("bottom"), height(), file);
    SetInteger(kFrame, QStringLiteral("right"), width(), file);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Once a close has been accepted, a further close event passes without asking the controller
    // or storing the placement again.
    if (m_closed) {
        event->accept();
        return;
    }
    // The controller's close-down comes first; while a transfer runs it
    // holds the close until the transfer ends.
    if (!m_app.closeRequested()) {
        event->ignore();
        return;
    }
    // Stored only after the controller agrees, so a refused close leaves the settings untouched.
    storePlacement();
    m_closed = true;
    event->accept();
}
