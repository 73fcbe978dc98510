#pragma once
// The host of the command line: messages go to stderr, questions are answered
// by --yes / --no, else asked on the terminal, else answered No with a note.
#include "platform/host.h"

#include <QString>
#include <cstdio>
#include <optional>

class ConsoleHost : public Host {
public:
    // `in` is read for answers when it is a terminal; `err` gets every text.
    explicit ConsoleHost(FILE* in = stdin, FILE* err = stderr);

    void message(const QString& text) override;
    bool askYesNo(const QString& text) override;
    void setStatusText(const QString& text) override;
    bool chooseOpenFile(const FileChoice& request, QString& path) override;
    bool chooseSaveFile(const FileChoice& request, QString& path) override;
    bool chooseFolder(const QString& title, QString& path) override;
    bool chooseConnection(ConnectionChoice& choice) override;
    void showHelp(const QString& topic) override;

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

    FILE* m_in;
    FILE* m_err;
    std::optional<bool> m_answer;
    bool m_verbose = false;
    std::optional<ConnectionChoice> m_connection;
    QString m_openFile;
    QString m_saveFile;
    QString m_folder;
};
