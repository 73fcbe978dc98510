#pragma once
// The host of the command line: messages go to stderr, questions are answered
// by --yes / --no, else asked on the terminal, else answered No with a note.
#include "platform/host.h"

#include <QString>
#include <cstdio>
#include <memory>
#include <optional>

class QSocketNotifier;

class ConsoleHost : public Host {
public:
    // `in` is read for answers when it is a terminal; `err` gets every text.
    explicit ConsoleHost(FILE* in = stdin, FILE* err = stderr);
    ~ConsoleHost() override;

    void message(const QString& text) override;
    bool askYesNo(const QString& text) override;
    void setStatusText(const QString& text) override;
    bool chooseOpenFile(const FileChoice& request, QString& path) override;
    bool chooseSaveFile(const FileChoice& request, QString& path) override;
    bool chooseFolder(const QString& title, QString& path) override;
    bool chooseConnection(ConnectionChoice& choice) override;
    void showHelp(const QString& topic) override;
    void showProgress(const std::vector<ProgressFrame>& frames) override;
    void reportCancelled(const QString& text) override;

    // The progress line on stderr: only on a terminal, and not with --quiet.
    void setQuiet(bool quiet) { m_quiet = quiet; }
    bool quiet() const { return m_quiet; }
    // Ctrl-C during long work asks it to stop (the work takes its failure
    // path); outside long work, or pressed again, it ends the program as
    // usual. One console host at a time may install it.
    bool installInterruptHandler();
    void removeInterruptHandler();

    // --yes / --no; nullopt asks on a terminal.
    void setAnswer(std::optional<bool> answer) { m_answer = answer; }
    std::optional<bool> answer() const { return m_answer; }
    // Status texts reach stderr only when verbose.
    void setVerbose(bool verbose) { m_verbose = verbose; }
    bool verbose() const { return m_verbose; }

    // What the command line gave for the connection dialog. The meter's model
    // code stays as the meter gave it; everything else is taken from here.
    void setConnectionAnswer(const ConnectionChoice& choice) { m_connection = choice; }
    void clearConnectionAnswer() { m_connection.reset(); }

    // Paths that answer the file and folder choices; empty means cancel.
    void setOpenFileAnswer(const QString& path) { m_openFile = path; }
    void setSaveFileAnswer(const QString& path) { m_saveFile = path; }
    void setFolderAnswer(const QString& path) { m_folder = path; }

private:
    void write(const QString& text);
    bool inputIsTerminal() const;
    bool progressShown() const;
    void clearProgressLine();
    void onInterrupt();

    FILE* m_in;
    FILE* m_err;
    std::optional<bool> m_answer;
    bool m_verbose = false;
    bool m_quiet = false;
    int m_lineWidth = 0;            // characters of the progress line on screen
    bool m_cancelSaid = false;
    std::unique_ptr<QSocketNotifier> m_interrupt;
    std::optional<ConnectionChoice> m_connection;
    QString m_openFile;
    QString m_saveFile;
    QString m_folder;
};
