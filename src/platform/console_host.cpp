/*
 * Writes the host's messages and one rewritable progress line to the error stream, and answers
 * questions from preset values or the terminal. Ctrl-C travels from the signal handler through a
 * pipe into the event loop, where onInterrupt requests the cancel. showProgress tells the handler
 * whether work is running, so the handler asks for a cancel only between a call with frames and
 * the next call without. m_lineWidth links write and showProgress: it says how much of the screen
 * line must be blanked before a text can take its place.
 */
#include "platform/console_host.h"

#include "platform/progress.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
// Shared with the signal handler, which may only touch these.
volatile sig_atomic_t g_workRunning = 0;
// Set by the first Ctrl-C during work and cleared when the work ends; while it is set, another
// Ctrl-C ends the program.
volatile sig_atomic_t g_cancelPending = 0;
int g_wakePipe[2] = {-1, -1};
ConsoleHost* g_interruptOwner = nullptr;
struct sigaction g_previousAction;

extern "C" void onSigint(int)
{
    if (!g_workRunning || g_cancelPending) {
        // nothing to stop, or asked twice: end as Ctrl-C always does
        signal(SIGINT, SIG_DFL);
        // SIGINT is blocked while its own handler runs, so the raised signal arrives on return and
        // meets the default action.
        raise(SIGINT);
        return;
    }
    g_cancelPending = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_wakePipe[1], &byte, 1);
}
}

ConsoleHost::ConsoleHost(FILE* in, FILE* err) : m_in(in), m_err(err) {}

ConsoleHost::~ConsoleHost() { removeInterruptHandler(); }

bool ConsoleHost::installInterruptHandler()
{
    // A repeated call by the owner succeeds without a second pipe; another host is refused, since
    // pipe and flags exist once per process.
    if (g_interruptOwner)
        return g_interruptOwner == this;
    if (pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    // The handler only writes a byte; the cancel itself runs in the event loop.
    m_interrupt = std::make_unique<QSocketNotifier>(g_wakePipe[0], QSocketNotifier::Read);
    QObject::connect(m_interrupt.get(), &QSocketNotifier::activated, [this] { onInterrupt(); });
    struct sigaction action = {};
    action.sa_handler = onSigint;
    sigemptyset(&action.sa_mask);
    // Lets a read that Ctrl-C interrupts, such as the one in askYesNo, resume instead of failing.
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGINT, &action, &g_previousAction) != 0) {
        m_interrupt.reset();
        ::close(g_wakePipe[0]);
        ::close(g_wakePipe[1]);
        g_wakePipe[0] = g_wakePipe[1] = -1;
        return false;
    }
    g_interruptOwner = this;
    return true;
}

void ConsoleHost::removeInterruptHandler()
{
    if (g_interruptOwner != this)
        return;
    // The former handler comes back first, so onSigint cannot write to a closed pipe; the notifier
    // goes before the descriptor it watches.
    sigaction(SIGINT, &g_previousAction, nullptr);
    m_interrupt.reset();
    ::close(g_wakePipe[0]);
    ::close(g_wakePipe[1]);
    g_wakePipe[0] = g_wakePipe[1] = -1;
    g_interruptOwner = nullptr;
    g_workRunning = 0;
    g_cancelPending = 0;
}

void ConsoleHost::onInterrupt()
{
    char drain[64];
    // Empties the pipe so the notifier does not fire again for the same byte; the read end is
    // non-blocking, so the loop ends once nothing is left.
    while (::read(g_wakePipe[0], drain, sizeof drain) > 0) {
    }
    // The work may have ended between the signal and this turn of the event loop; then there is
    // nothing to cancel.
    if (!ProgressActive())
        return;
    RequestCancel();
    write(QStringLiteral("Cancelling: the work stops after the current exchange (Ctrl-C again ends at once)"));
}

bool ConsoleHost::progressShown() const { return !m_quiet && m_err && isatty(fileno(m_err)); }

void ConsoleHost::clearProgressLine()
{
    if (m_lineWidth == 0 || !m_err)
        return;
    const QByteArray blank = '\r' + QByteArray(m_lineWidth, ' ') + '\r';
    std::fwrite(blank.constData(), 1, size_t(blank.size()), m_err);
    std::fflush(m_err);
    m_lineWidth = 0;
}

void ConsoleHost::showProgress(const std::vector<ProgressFrame>& frames)
{
    // Comes before the progressShown test, so Ctrl-C can cancel work even when no progress line is
    // drawn.
    if (g_interruptOwner == this) {
        g_workRunning = frames.empty() ? 0 : 1;
        if (frames.empty())
            g_cancelPending = 0;
    }
    // Lets the next work report its own cancel; reportCancelled speaks once until then.
    if (frames.empty())
        m_cancelSaid = false;
    if (!progressShown())
        return;
    if (frames.empty()) {
        clearProgressLine();
        return;
    }
    QString line = ProgressText(frames, QStringLiteral(" - "));
    const auto [done, total] = ProgressBar(frames);
    // A total of 0 gets no percentage, which also avoids dividing by zero; 1 of 4 gives "[ 25%] ",
    // padded so the text behind it does not shift.
    if (total > 0)
        line = QStringLiteral("[%1%] ").arg(100 * done / total, 3) + line;
    // One screen line: a wrapped line could not be rewritten with \r.
    int columns = 80;
    winsize size{};
    if (ioctl(fileno(m_err), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        columns = size.ws_col;
    QByteArray bytes = line.toLocal8Bit().left(std::max(1, columns - 1));
    const int width = int(bytes.size());
    // Spaces cover the rest of a longer earlier line: after 40 characters, a line of 33 gets 7.
    if (width < m_lineWidth)
        bytes.append(QByteArray(m_lineWidth - width, ' '));
    bytes.prepend('\r');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_err);
    std::fflush(m_err);
    // Keeps the widest line so far, so clearProgressLine blanks all of it.
    m_lineWidth = std::max(m_lineWidth, width);
}

void ConsoleHost::reportCancelled(const QString& text)
{
    if (m_cancelSaid)
        return;
    m_cancelSaid = true;
    write(text);
}

void ConsoleHost::write(const QString& text)
{
    if (!m_err)
        return;
    // A text goes on its own line; the progress line comes back below it.
    const bool redraw = m_lineWidth > 0;
    // Sets m_lineWidth to 0, so redraw has to be taken before this call.
    clearProgressLine();
    QByteArray bytes = text.toLocal8Bit();
    if (!bytes.endsWith('\n'))
        bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_err);
    std::fflush(m_err);
    if (redraw && ProgressActive())
        showProgress(ProgressFrames());
}

bool ConsoleHost::inputIsTerminal() const
{
    return m_in && isatty(fileno(m_in));
}

void ConsoleHost::message(const QString& text) { write(text); }

bool ConsoleHost::askYesNo(const QString& text)
{
    // A preset answer is used without reading input; question and answer are still written, so the
    // output shows what was decided.
    if (m_answer) {
        write(text);
        write(*m_answer ? QStringLiteral("(answered Yes by --yes)") : QStringLiteral("(answered No by --no)"));
        return *m_answer;
    }
    if (!inputIsTerminal()) {
        write(text);
        write(QStringLiteral("(no terminal to ask: answered No; pass --yes or --no to answer)"));
        return false;
    }
    write(text);
    for (;;) {
        if (m_err) {
            std::fputs("[y/n] ", m_err);
            std::fflush(m_err);
        }
        char line[64];
        // End of input or a read error counts as No, otherwise the loop would ask forever.
        if (!std::fgets(line, sizeof line, m_in)) {
            write(QStringLiteral("(no answer: No)"));
            return false;
        }
        const QString reply = QString::fromLocal8Bit(line).trimmed().toLower();
        if (reply == QLatin1String("y") || reply == QLatin1String("yes"))
            return true;
        if (reply == QLatin1String("n") || reply == QLatin1String("no"))
            return false;
    }
}

void ConsoleHost::setStatusText(const QString& text)
{
    if (m_verbose)
        write(text);
}

bool ConsoleHost::chooseOpenFile(const FileChoice&, QString& path)
{
    if (m_openFile.isEmpty())
        return false;
    path = m_openFile;
    return true;
}

bool ConsoleHost::chooseSaveFile(const FileChoice&, QString& path)
{
    if (m_saveFile.isEmpty())
        return false;
    path = m_saveFile;
    return true;
}

bool ConsoleHost::chooseFolder(const QString&, QString& path)
{
    if (m_folder.isEmpty())
        return false;
    path = m_folder;
    return true;
}

bool ConsoleHost::chooseConnection(ConnectionChoice& choice)
{
    if (!m_connection)
        return false;
    const int32_t model = choice.modelCode;
    choice = *m_connection;
    choice.modelCode = model;
    return true;
}

void ConsoleHost::showHelp(const QString& topic)
{
    write(QStringLiteral("Help is not installed for the command line (topic %1); see pelion --help.").arg(topic));
}
