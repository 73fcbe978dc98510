#pragma once
// Progress of long work and the operator's Cancel, shared by every host.
//
// An operation opens a ProgressScope and steps it between exchanges; scopes
// nest (a receive holds the steps, a retry inside it its attempts). The host
// shows the whole stack; the outermost scope with a total drives the bar.
// Cancel is a request: the waits end at their next event, the operation's
// loops stop before the next exchange and take their failure path.
//
//   ProgressScope scope(QStringLiteral("Receiving parameters"), 9);
//   for (int i = 0; i < 9 && !CancelRequested(); ++i) {
//       scope.step(i, QStringLiteral("System parameters"));
//       ...
//   }
#include <QString>
#include <vector>

struct ProgressFrame {
    QString title;    // the work of the scope
    QString detail;   // its current step
    int done = 0;     // steps finished
    int total = 0;    // 0: no count known
};

class ProgressScope {
public:
    explicit ProgressScope(const QString& text, int total = 0);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

    // `done` steps of the total are finished; the text names the next one
    // (empty keeps the current text).
    void step(int done, const QString& detail = {});
    void setTotal(int total);
    // The operator asked to stop (and no CancelShield holds it off).
    bool cancelled() const;

private:
    size_t m_depth;
};

// While one lives, CancelRequested() answers false: the exchanges that put
// a meter back into service (resume, restart) run even after a cancel.
class CancelShield {
public:
    CancelShield();
    ~CancelShield();
    CancelShield(const CancelShield&) = delete;
    CancelShield& operator=(const CancelShield&) = delete;
};

// Asks the running work to stop; ignored when no scope is open.
void RequestCancel();
// True from a request until the outermost scope closes, unless shielded.
bool CancelRequested();
// The request as asked, shield or not (for the text a failure shows).
bool CancelWasRequested();
bool ProgressActive();
const std::vector<ProgressFrame>& ProgressFrames();

// One line for a status bar or a terminal: titles and details joined.
QString ProgressText(const std::vector<ProgressFrame>& frames, const QString& separator = QStringLiteral(" \u2013 "));
// The bar's position of the outermost frame with a total: {done, total};
// {0, 0} when nothing is counted.
std::pair<int, int> ProgressBar(const std::vector<ProgressFrame>& frames);

// The text a cancelled operation leaves in the status bar.
QString CancelledText();
// A failure of long work: the message box, or only "Cancelled." in the
// status bar when the operator stopped it.
void ReportFailure(const QString& text);
