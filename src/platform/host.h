#pragma once
// The core's one door to the operator and the event loop. The Qt program
// installs QtHost, tests a ScriptedHost, the command line a ConsoleHost.
#include <QString>
#include <cstdint>
#include <vector>

class QObject;
struct ProgressFrame;

// What the connection dialog gathers for a meter's Connect. The meter fills
// the "given" fields before asking; the host's answer fills the rest.
struct ConnectionChoice {
    // given by the meter
    int32_t modelCode = 0;          // 1 = 3640, 2 = 2930, 3 = 2930+
    int32_t portNumber = 1;         // serial port number; 0 = "None"
    int32_t meterId = 0;            // meter address
    uint32_t ipAddress = 0;         // first octet in the most significant byte
    int32_t serverPort = 0;         // TCP port
    // chosen by the operator
    int32_t protocol = 0;           // 0 RS-232, 1 RS-485, 2 TCP/IP
    bool modem = false;             // connection type is modem
    QString phone;                  // number to dial (modem only)
    int32_t baudIndex = 0;          // 2930+: 0 = 9600, 1 = 19200, 2 = 38400
    int32_t parityIndex = 0;        // 2930+: 0 none, 1 odd, 2 even
};

// A file dialog's request. The filter is in the system's form,
// e.g. "Text Files (*.cfg)|*.cfg||"; hosts convert it as they need.
struct FileChoice {
    QString title;
    QString filter;
    QString defaultExtension;       // without the dot
    QString initialPath;            // folder or file to start from
};

class Host {
public:
    virtual ~Host() = default;

    // Modal message with an OK button.
    virtual void message(const QString& text) = 0;
    // Yes/No question; true for Yes.
    virtual bool askYesNo(const QString& text) = 0;
    // First pane of the main window's status bar.
    virtual void setStatusText(const QString& text) = 0;

    // File and folder choices; false when cancelled.
    virtual bool chooseOpenFile(const FileChoice& request, QString& path) = 0;
    virtual bool chooseSaveFile(const FileChoice& request, QString& path) = 0;
    virtual bool chooseFolder(const QString& title, QString& path) = 0;

    // The connection dialog; false when the operator cancels.
    virtual bool chooseConnection(ConnectionChoice& choice) = 0;

    // Help page of a topic, or a note that help is not installed.
    virtual void showHelp(const QString& topic) = 0;

    // The progress of long work changed (platform/progress.h): the open
    // scopes, outermost first; empty when the work ended. A host that can
    // offer Cancel calls RequestCancel() when the operator asks.
    virtual void showProgress(const std::vector<ProgressFrame>& /*frames*/) {}
    // The operator's cancel ended the work: said once, instead of an error.
    virtual void reportCancelled(const QString& text) { setStatusText(text); }

    // Parent for dialogs the core opens through widget code (may be null).
    virtual QObject* dialogParent() { return nullptr; }
};

// The installed host. Never null: a console host stands in until one is set.
Host& host();
// Installs a host (not owned); nullptr restores the stand-in.
void setHost(Host* h);

// The installed host's save-file choice; a name chosen without an extension
// gets the request's default one.
bool ChooseSaveFile(const FileChoice& request, QString& path);
