#pragma once
// The main window: menus of the controller's commands, the background view
// and the status bar. Remembers its placement under "Application\Frame".
#include "app/app_controller.h"

#include <QMainWindow>
#include <map>

class CChildView;
class CConnectionPane;
class CAuditWindow;
class CTrafficWindow;
class QAction;
class QLabel;

class CMainFrame : public QMainWindow, public ShellUi {
    Q_OBJECT
public:
    static constexpr int kDefaultLeft = 320;
    static constexpr int kDefaultTop = 220;
    static constexpr int kDefaultWidth = 640;
    static constexpr int kDefaultHeight = 640;

    // Builds menu 128, or 129 when the controller says so, and restores the
    // placement from the settings file.
    explicit CMainFrame(CPelion32App& app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    QAction* action(int commandId) const;
    CChildView* view() const { return m_view; }
    // Enables every command by the controller's rules.
    void refreshCommands();
    void storePlacement();
    // View > Traffic.
    void showTraffic();
    CTrafficWindow* trafficWindow() const { return m_traffic; }
    CConnectionPane* connectionPane() const { return m_connectionPane; }
    void showAuditTrail();
    CAuditWindow* auditWindow() const { return m_audit; }

    // ShellUi
    int chooseModel() override;
    void setTitle(const QString& title) override;
    void focusMainWindow() override;
    void closeMainWindow() override;
    void toggleStatusBar() override;
    void showAbout() override;
    void showDifferences(CMeter& meter) override;
    void compareFiles(int model) override;
    void commandsChanged() override { refreshCommands(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildMenus();
    QAction* addCommand(QMenu* menu, int id, const QString& text);

    CPelion32App& m_app;
    CChildView* m_view;
    std::map<int, QAction*> m_actions;
    bool m_closed = false;
    CTrafficWindow* m_traffic = nullptr;
    CConnectionPane* m_connectionPane = nullptr;
    CAuditWindow* m_audit = nullptr;
};
