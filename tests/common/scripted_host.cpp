/*
 * Stands in for the operator. Questions and dialogs are logged in m_events first and then answered
 * from the front of their queue, so an unexpected one is on record even though it fails the test.
 * Progress updates go to m_progress instead, and each is offered to the armed cancel condition,
 * which cancelAtStep() and cancelAtText() set through cancelWhen().
 */
#include "common/scripted_host.h"

#include <gtest/gtest.h>
#include <algorithm>

ScriptedHost::ScriptedHost(bool install) : m_installed(install)
{
    if (m_installed) {
        // Must be read before setHost(), which makes host() answer this object.
        m_previous = &host();
        setHost(this);
    }
}

ScriptedHost::~ScriptedHost()
{
    // If another host has been installed since, it is left in place.
    if (m_installed && &host() == this)
        setHost(m_previous);
}

// Forgets what was recorded but keeps queued answers and an armed cancel condition, so a test can
// queue first and clear afterwards.
void ScriptedHost::clear()
{
    m_events.clear();
    m_progress.clear();
    m_cancelReports.clear();
    m_cancelPressed = false;
    m_lastStatus.clear();
    m_fileRequests.clear();
    m_connectionRequests.clear();
}

QStringList ScriptedHost::textsOf(Kind kind) const
{
    QStringList out;
    for (const Event& e : m_events)
        if (e.kind == kind)
            out.append(e.text);
    return out;
}

void ScriptedHost::message(const QString& text) { m_events.push_back({Kind::Message, text}); }

bool ScriptedHost::askYesNo(const QString& text)
{
    m_events.push_back({Kind::Question, text});
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    const bool yes = m_answers.front();
    m_answers.pop_front();
    return yes;
}

void ScriptedHost::setStatusText(const QString& text)
{
    m_events.push_back({Kind::Status, text});
    m_lastStatus = text;
}

bool ScriptedHost::takePath(std::deque<std::optional<QString>>& queue, const char* what, const QString& title,
                            QString& path)
{
    // An empty queue and a queued nullopt both return false and leave path alone, but only the
    // empty queue fails the test.
    if (queue.empty()) {
        ADD_FAILURE() << "unexpected " << what << " dialog: " << title.toStdString();
        return false;
    }
    const std::optional<QString> answer = queue.front();
    queue.pop_front();
    if (!answer)
        return false;
    path = *answer;
    return true;
}

bool ScriptedHost::chooseOpenFile(const FileChoice& request, QString& path)
{
    m_events.push_back({Kind::OpenFile, request.title});
    m_fileRequests.push_back(request);
    return takePath(m_openFiles, "open-file", request.title, path);
}

bool ScriptedHost::chooseSaveFile(const FileChoice& request, QString& path)
{
    m_events.push_back({Kind::SaveFile, request.title});
    m_fileRequests.push_back(request);
    return takePath(m_saveFiles, "save-file", request.title, path);
}

bool ScriptedHost::chooseFolder(const QString& title, QString& path)
{
    m_events.push_back({Kind::Folder, title});
    return takePath(m_folders, "folder", title, path);
}

bool ScriptedHost::chooseConnection(ConnectionChoice& choice)
{
    m_events.push_back({Kind::Connection, QString()});
    // Stored before the answer overwrites it, so connectionRequests() shows what the caller
    // proposed.
    m_connectionRequests.push_back(choice);
    if (m_connections.empty()) {
        ADD_FAILURE() << "unexpected connection dialog";
        return false;
    }
    const std::optional<ConnectionChoice> answer = m_connections.front();
    m_connections.pop_front();
    if (!answer)
        return false;
    const int32_t model = choice.modelCode;
    choice = *answer;
    choice.modelCode = model;
    return true;
}

void ScriptedHost::showHelp(const QString& topic) { m_events.push_back({Kind::Help, topic}); }

void ScriptedHost::showProgress(const std::vector<ProgressFrame>& frames)
{
    m_progress.push_back(frames);
    if (!frames.empty() && m_cancelWhen && m_cancelWhen(frames)) {
        // Disarmed before RequestCancel(), so an update arriving during that call cannot press
        // Cancel again.
        m_cancelWhen = nullptr;
        m_cancelPressed = true;
        RequestCancel();
    }
}

void ScriptedHost::reportCancelled(const QString& text)
{
    m_cancelReports.append(text);
    // The text therefore also appears in statusTexts() and lastStatus().
    setStatusText(text);
}

QStringList ScriptedHost::progressTexts() const
{
    QStringList out;
    for (const Frames& f : m_progress) {
        const QString text = ProgressText(f);
        if (!text.isEmpty())
            out.append(text);
    }
    return out;
}

int ScriptedHost::mostStepsShown() const
{
    // Stays 0 when no progress was shown.
    int most = 0;
    for (const Frames& f : m_progress)
        most = std::max(most, ProgressBar(f).first);
    return most;
}

void ScriptedHost::cancelAtStep(int done)
{
    cancelWhen([done](const Frames& f) {
        const auto [shown, total] = ProgressBar(f);
        // Without the test on total, cancelAtStep(0) would fire on an update whose bar has no
        // steps yet.
        return total > 0 && shown >= done;
    });
}

void ScriptedHost::cancelAtText(const QString& text)
{
    // An empty text is contained in any string, so it cancels at the first update with a non-empty
    // stack.
    cancelWhen([text](const Frames& f) { return ProgressText(f).contains(text); });
}
