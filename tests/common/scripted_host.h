#pragma once
// A Host for tests: records every message, status text and question in the
// order they came, and answers questions and choices from queues. A question
// or choice with nothing queued fails the running test and answers No/cancel.
//
//   ScriptedHost h;             // installed until it goes out of scope
//   h.answerYes();
//   runTheOperation();
//   EXPECT_EQ(h.messages(), QStringList{"Connection to meter confirmed"});
#include "platform/host.h"
#include "platform/progress.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class ScriptedHost : public Host {
public:
    enum class Kind { Message, Status, Question, OpenFile, SaveFile, Folder, Connection, Help };
    struct Event {
        Kind kind;
        QString text;   // message, status, question, dialog title, help topic
    };

    // Installs itself as the host (restoring the previous one on destruction)
    // unless `install` is false.
    explicit ScriptedHost(bool install = true);
    ~ScriptedHost() override;
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    // Answers, taken in order.
    void answerYes() { m_answers.push_back(true); }
    void answerNo() { m_answers.push_back(false); }
    void answer(bool yes) { m_answers.push_back(yes); }
    // nullopt cancels the dialog.
    void queueOpenFile(std::optional<QString> path) { m_openFiles.push_back(std::move(path)); }
    void queueSaveFile(std::optional<QString> path) { m_saveFiles.push_back(std::move(path)); }
    void queueFolder(std::optional<QString> path) { m_folders.push_back(std::move(path)); }
    // The operator's part of the choice replaces what the meter gave; the
    // model code stays. nullopt cancels.
    void queueConnection(std::optional<ConnectionChoice> choice) { m_connections.push_back(std::move(choice)); }

    // What happened, in order.
    const std::vector<Event>& events() const { return m_events; }
    QStringList messages() const { return textsOf(Kind::Message); }
    QStringList statusTexts() const { return textsOf(Kind::Status); }
    QStringList questions() const { return textsOf(Kind::Question); }
    QStringList helpTopics() const { return textsOf(Kind::Help); }
    QString lastStatus() const { return m_lastStatus; }
    // The requests that reached the file dialogs and the connection dialog.
    const std::vector<FileChoice>& fileRequests() const { return m_fileRequests; }
    const std::vector<ConnectionChoice>& connectionRequests() const { return m_connectionRequests; }
    // Answers still queued (a test may expect all to be used).
    size_t pendingAnswers() const
    {
        return m_answers.size() + m_openFiles.size() + m_saveFiles.size() + m_folders.size() + m_connections.size();
    }
    void clear();

    // Progress: every update as the host saw it (an empty stack ends the
    // work), and the operator's Cancel, pressed on the first update for
    // which `when` holds (once; a new arm replaces it).
    using Frames = std::vector<ProgressFrame>;
    const std::vector<Frames>& progressUpdates() const { return m_progress; }
    // The one-line texts of the updates, empty ones left out.
    QStringList progressTexts() const;
    // The most steps the bar showed, and the bar's total then.
    int mostStepsShown() const;
    void cancelWhen(std::function<bool(const Frames&)> when) { m_cancelWhen = std::move(when); }
    // Cancel once the bar shows `done` steps finished (0: at the first step).
    void cancelAtStep(int done);
    // Cancel at the first update whose text contains `text`.
    void cancelAtText(const QString& text);
    bool cancelPressed() const { return m_cancelPressed; }
    // The texts a cancelled operation reported (reportCancelled).
    QStringList cancelledReports() const { return m_cancelReports; }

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

private:
    QStringList textsOf(Kind kind) const;
    bool takePath(std::deque<std::optional<QString>>& queue, const char* what, const QString& title, QString& path);

    bool m_installed;
    Host* m_previous = nullptr;
    std::vector<Event> m_events;
    QString m_lastStatus;
    std::deque<bool> m_answers;
    std::deque<std::optional<QString>> m_openFiles, m_saveFiles, m_folders;
    std::deque<std::optional<ConnectionChoice>> m_connections;
    std::vector<FileChoice> m_fileRequests;
    std::vector<ConnectionChoice> m_connectionRequests;
    std::vector<Frames> m_progress;
    std::function<bool(const Frames&)> m_cancelWhen;
    bool m_cancelPressed = false;
    QStringList m_cancelReports;
};
