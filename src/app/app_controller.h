#pragma once
// The application controller: owns the comm center and the one meter
// object, remembers the current parameter file, carries out the menu
// commands, decides which are enabled and keeps the window title. Talks to
// the operator through host() and to the window through ShellUi.
//
// Every wait inside a meter transfer dispatches events, so a menu command or
// a close request can arrive while another command runs. While a command
// runs the controller is busy: meter commands are refused and a close
// request is held until the command ends.
#include "app/app_commands.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

class CMeter;
class CCommCenter;

// What the controller needs from the window side.
class ShellUi {
public:
    virtual ~ShellUi() = default;
    // "Flowmeter Selection": the model code chosen (0 for none or cancel).
    virtual int chooseModel() = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void focusMainWindow() {}
    // Closes the main window (which then asks the controller, see closeRequested).
    virtual void closeMainWindow() = 0;
    virtual void toggleStatusBar() {}
    virtual void showAbout() {}
    // "Parameter Comparison" with the connected meter.
    virtual void showDifferences(CMeter& meter) = 0;
    // "Parameter Comparison" of two files; a .cfg is read as `model`.
    virtual void compareFiles(int model) { (void)model; }
    // The enabling may have changed.
    virtual void commandsChanged() {}
};

class CPelion32App {
public:
    static constexpr const char* kAppId = "Pelion32.AppID.NoVersion";
    static constexpr const char* kIdleTitle = "Pelion Flowmeter Interface";

    // Start-up: the start folder and settings file, the current file, the
    // "Data" folder, the comm center.
    explicit CPelion32App(const QString& startFolder);
    ~CPelion32App();
    CPelion32App(const CPelion32App&) = delete;
    CPelion32App& operator=(const CPelion32App&) = delete;

    void setUi(ShellUi* ui) { m_ui = ui; }

    // A dialog of another part of the program opened by a command with the
    // meter (path variables, graphs, clock, datalog, ...).
    using CommandDialog = std::function<void(CMeter& meter)>;
    void setCommandDialog(int commandId, CommandDialog dialog) { m_dialogs[commandId] = std::move(dialog); }
    bool hasCommandDialog(int commandId) const { return m_dialogs.count(commandId) != 0; }

    // A window that leaves the meter changed until the operator undoes it
    // (scope mode) registers a guard while it is open. Before the controller
    // disconnects the meter or closes down it asks every guard; one that
    // answers false keeps things as they are.
    using LeaveGuard = std::function<bool()>;
    int addLeaveGuard(LeaveGuard guard);
    void removeLeaveGuard(int id);

    // Runs a command; false when it was refused (busy, disabled or unknown).
    bool run(int commandId);
    bool isEnabled(int commandId) const;
    bool isBusy() const { return m_busy > 0; }

    // The main window asks to close. True: close-down has run (the window
    // may store its placement and close). False: a command is still running;
    // the window is closed through ShellUi once it ends.
    bool closeRequested();

    // "Data" folder missing and not creatable: start-up could not finish.
    bool dataFolderReady() const { return m_dataFolderReady; }

    // Title texts.
    QString modelTitle(bool afterConnect = false) const;
    QString fileTitle() const;

    CMeter* meter() const { return m_meter.get(); }
    CCommCenter* commCenter() const { return m_commCenter.get(); }
    bool connected() const { return m_connected; }
    bool closing() const { return m_closing; }
    bool extendedMenu() const { return m_extendedMenu; }
    const QString& currentFile() const { return m_currentFile; }
    const QString& startFolder() const { return m_startFolder; }
    const QString& settingsFile() const { return m_settingsFile; }
    QString title() const { return m_title; }

    // The model selection; the new meter's model code, or -1 when there is
    // no meter afterwards.
    int createMeter();

private:
    class BusyScope;

    void setTitle(const QString& title);
    void load();
    void save();
    void saveToCurrent();
    void print();
    void changeModel();
    void connectMeter();
    void receive();
    void transmit();
    void getVersion();
    void showDifferences();
    void compareFiles();
    void scopeMode();
    void setVolume();
    void openDialog(int commandId);
    // False when the set holds values that are no number and the operator does not want them sent.
    bool sendNonNumbersConfirmed();
    // Reads a .acd or .cfg file into the meter; a .acd can leave its text copy
    // in the start folder as the current file.
    bool readParameterFile(const QString& path, bool writeTextCopy);
    void askToSaveUnsaved();
    void endBusy();
    bool leaveAllowed();

    ShellUi* m_ui = nullptr;
    std::unique_ptr<CCommCenter> m_commCenter;
    std::unique_ptr<CMeter> m_meter;
    std::map<int, CommandDialog> m_dialogs;
    std::map<int, LeaveGuard> m_leaveGuards;
    int m_nextGuard = 1;
    bool m_connected = false;
    bool m_closing = false;
    bool m_closed = false;
    bool m_extendedMenu = false;
    bool m_dataFolderReady = false;
    bool m_closePending = false;
    int m_busy = 0;
    QString m_startFolder;
    QString m_settingsFile;
    QString m_currentFile;
    QString m_title;
};
