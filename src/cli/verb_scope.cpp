// pelion scope LINK --path P [--zoom Z] [--envelope] [--sweeps N] -o TRACE.csv [--png TRACE.png]
// pelion scope --open TRACE.csv|TRACE.dat --png OUT.png
//
// Scope mode changes the meter's parameters, so once it is entered they are
// restored whatever happens next: a failed sweep, a file that cannot be
// written, Ctrl-C or a termination request. A second interrupt does not cut
// the restore short.
#include "cli/cli_common.h"
#include "cli/link_options.h"
#include "cli/verb_registry.h"
#include "base/save_file.h"
#include "live/live_acquisition.h"
#include "live/scope_pane.h"
#include "live/scope_session.h"
#include "meter/meter.h"

#include <QBuffer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// Either draws a saved trace or sweeps a path on a live meter and saves the trace. The live run
// checks its arguments before connecting, enters scope mode, lets the acquisition loop drive
// Sweeper, restores the parameters, and only then reports errors or writes files. Sweeper and
// InterruptWatch both stop the sweeps by pausing the loop, so control comes back to runScope,
// where the restore is. Any new exit between entering and restoring would leave the meter in scope
// mode.
const QString kVerb = QStringLiteral("scope");
constexpr int kPaneWidth = 900;
constexpr int kPaneHeight = 300;

// SIGINT and SIGTERM become an event of the event loop, which the meter's
// waits dispatch, so an interrupt is seen within the transfer under way.
class InterruptWatch {
public:
    // The pipe and its notifier are set up before the signal handlers, so a handler always has
    // somewhere to write. The handler only writes a byte; the callback runs later from the event
    // loop, where printing and pausing are allowed.
    explicit InterruptWatch(std::function<void()> onFirst) : m_onFirst(std::move(onFirst))
    {
        if (::pipe(s_pipe) != 0)
            return;
        // Non-blocking on both ends: the drain loop below ends when the pipe is empty, and the
        // handler cannot hang on a full one.
        for (int fd : s_pipe)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            char drain[16];
            // Takes out all waiting bytes, otherwise the notifier would fire again for each rest.
            // Several quick signals thus become one event.
            while (::read(s_pipe[0], drain, sizeof drain) > 0) {
            }
            // Later interrupts are swallowed here, so the callback runs once and a second Ctrl-C
            // does not end the process during the restore.
            if (m_interrupted)
                return;
            m_interrupted = true;
            m_onFirst();
        });
        struct sigaction action {};
        action.sa_handler = &InterruptWatch::onSignal;
        sigemptyset(&action.sa_mask);
        // Lets system calls that can be restarted go on after the signal instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &m_oldInt);
        sigaction(SIGTERM, &action, &m_oldTerm);
        m_installed = true;
    }
    ~InterruptWatch()
    {
        // The order matters: the old handlers come back first, so that no signal writes to a
        // closed descriptor, and the notifier goes before the descriptor it watches.
        if (m_installed) {
            sigaction(SIGINT, &m_oldInt, nullptr);
            sigaction(SIGTERM, &m_oldTerm, nullptr);
        }
        m_notifier.reset();
        for (int& fd : s_pipe) {
            if (fd >= 0)
                ::close(fd);
            // The pipe is static and outlives this object, so it is reset to the value that
            // onSignal tests for.
            fd = -1;
        }
    }
    // Not copyable: the notifier's lambda holds this, and a second owner would close the same
    // pipe.
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;
    bool interrupted() const { return m_interrupted; }

private:
    // Static because a signal handler is a plain function without an object. It may call only
    // functions that are async-signal-safe, which write() is.
    static void onSignal(int)
    {
        // write() can change errno, and the interrupted code may be about to read it.
        const int saved = errno;
        if (s_pipe[1] >= 0) {
            // The result can be ignored: if the pipe is full, the bytes in it already wake the
            // notifier.
            [[maybe_unused]] const auto n = ::write(s_pipe[1], "!", 1);
        }
        errno = saved;
    }
    // Shared by all instances, so only one watch may exist at a time.
    static inline int s_pipe[2] = {-1, -1};
    std::function<void()> m_onFirst;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
    bool m_installed = false;
    bool m_interrupted = false;
};

void setUpPanes(ScopePane& forward, ScopePane& reverse)
{
    SetUpViewerPane(forward, QStringLiteral("Forward"));
    SetUpViewerPane(reverse, QStringLiteral("Reverse"));
    forward.resize({kPaneWidth, kPaneHeight});
    reverse.resize({kPaneWidth, kPaneHeight});
}

// Both panes with the trace, as a PNG written through a temporary file.
bool writePicture(const QString& path, const ScopeTrace& trace)
{
    ScopePane forward, reverse;
    setUpPanes(forward, reverse);
    ScopeDrawing().drawFile(forward, reverse, trace);
    const QImage picture = ScopePanesPicture(forward, reverse);
    // The PNG is built in memory first, so a failed encoding never touches the target file.
    QByteArray png;
    QBuffer buffer(&png);
    // Stays 0 if the picture is empty or cannot be encoded; only SaveFileContent, the last test in
    // the chain, is handed it to fill.
    int cause = 0;
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG") ||
        !SaveFileContent(path, png, &cause)) {
        printErr(QStringLiteral("pelion: the picture could not be written to %1 (cause %2)").arg(path).arg(cause));
        return false;
    }
    return true;
}

// Needs no meter: the trace comes from the file. Both options must be present and not empty, and
// whatever is left in args is refused.
int runOpen(QStringList& args)
{
    QString error;
    const auto in = takeOption(args, QStringLiteral("--open"), error);
    const auto png = takeOption(args, QStringLiteral("--png"), error);
    if (!error.isEmpty())
        return usageError(kVerb, error);
    if (!in || in->isEmpty() || !png || png->isEmpty())
        return usageError(kVerb, QStringLiteral("--open TRACE.csv|TRACE.dat needs --png OUT.png"));
    if (!args.isEmpty())
        return usageError(kVerb, QStringLiteral("unexpected argument '%1'").arg(args.constFirst()));
    ScopeTrace trace;
    if (!ReadScopeTraceFile(*in, trace, &error))
        return operationFailed(error);
    return writePicture(*png, trace) ? ExitOk : ExitFailed;
}

// The sweeps as passes of the scope's acquisition loop.
class Sweeper : public CLiveAcquisition::Window {
public:
    Sweeper(CScopeSession& session, int path, int zoom, int option, long long sweeps)
        : m_session(session), m_path(path), m_zoom(zoom), m_option(option), m_wanted(sweeps)
    {
    }
    // The loop calls this for one sweep at a time. Pausing the loop is how it ends, both after a
    // failure and after the last sweep wanted.
    void pass(CLiveAcquisition& loop) override
    {
        const CScopeSession::Sweep s = m_session.sweep(m_path, m_zoom, m_option);
        if (!s.ok()) {
            // Counts from 1: if two sweeps are done and the next fails, this is 3. Zero means that
            // no sweep failed.
            m_failedAt = m_done + 1;
            loop.setPaused(true);
            return;
        }
        if (++m_done >= m_wanted)
            loop.setPaused(true);
    }
    // There is no window to refresh or close, so these two do nothing.
    void showPoll() override {}
    void closeWindow() override {}
    long long done() const { return m_done; }
    long long failedAt() const { return m_failedAt; }

private:
    CScopeSession& m_session;
    int m_path, m_zoom, m_option;
    long long m_wanted;
    long long m_done = 0;
    long long m_failedAt = 0;
};

int runScope(const QStringList& arguments)
{
    QStringList args = arguments;
    // Tested before the link options, so drawing a saved trace does not ask for a link. Both
    // "--open FILE" and "--open=FILE" count.
    if (args.contains(QStringLiteral("--open")) ||
        std::any_of(args.begin(), args.end(), [](const QString& a) { return a.startsWith(QStringLiteral("--open=")); }))
        return runOpen(args);

    QString error;
    LinkOptions link;
    if (!takeLinkOptions(args, link, error))
        return usageError(kVerb, error);
    const auto pathText = takeOption(args, QStringLiteral("--path"), error);
    const auto zoomText = takeOption(args, QStringLiteral("--zoom"), error);
    const auto sweepsText = takeOption(args, QStringLiteral("--sweeps"), error);
    const auto out = takeOption(args, QStringLiteral("-o"), error);
    const auto png = takeOption(args, QStringLiteral("--png"), error);
    const bool envelope = takeFlag(args, QStringLiteral("--envelope"));
    if (!error.isEmpty())
        return usageError(kVerb, error);
    if (!args.isEmpty())
        return usageError(kVerb, QStringLiteral("unexpected argument '%1'").arg(args.constFirst()));
    if (link.model != ModelCode::M3640)
        return usageError(kVerb, QStringLiteral("scope mode needs --model 3640"));
    if (!pathText)
        return usageError(kVerb, QStringLiteral("--path P (1-10) is required"));
    const auto path = parseInteger(*pathText, 1, 10);
    if (!path)
        return usageError(kVerb, QStringLiteral("--path must be a path number from 1 to 10"));
    long long zoom = 1, sweeps = 1;
    if (zoomText) {
        const auto z = parseInteger(*zoomText, 1, 8);
        if (!z)
            return usageError(kVerb, QStringLiteral("--zoom must be 1 to 8"));
        zoom = *z;
    }
    if (sweepsText) {
        const auto n = parseInteger(*sweepsText, 1, 1000000);
        if (!n)
            return usageError(kVerb, QStringLiteral("--sweeps must be a whole number from 1 to 1000000"));
        sweeps = *n;
    }
    if (!out || out->isEmpty())
        return usageError(kVerb, QStringLiteral("-o TRACE.csv is required"));
    if (png && png->isEmpty())
        return usageError(kVerb, QStringLiteral("--png needs a file name"));

    MeterSession meterSession(link);
    if (!meterSession.connect())
        return ExitFailed;
    CMeter& meter = meterSession.meter();
    CScopeSession session(meter);
    Sweeper sweeper(session, int(*path), int(zoom), envelope ? 1 : 0, sweeps);
    CLiveAcquisition loop(meter, sweeper, LiveLoopRules::forScope());
    // Created after loop, which the lambda refers to, so it is destroyed first; and before
    // enter(), so an interrupt while the mode is being entered is caught too.
    InterruptWatch interrupts([&loop] {
        printErr(QStringLiteral("pelion: interrupted; stopping the sweeps and restoring the meter's parameters"));
        loop.setPaused(true);
    });

    if (!session.enter())
        return operationFailed(QStringLiteral("pelion: scope mode was not entered"));
    // Without this test, setPaused(false) below would undo the pause set by an interrupt during
    // enter(), and the sweeps would start after all.
    if (!interrupts.interrupted()) {
        if (sweeps == 1) {
            loop.runOnce();
        } else {
            loop.setPaused(false);
            loop.run();
        }
    }
    // Comes before any result is judged, so a failed or interrupted sweep gets here too.
    if (!session.restore())
        return operationFailed(QStringLiteral("pelion: the meter's parameters were not restored; "
                                              "the set received on entry is kept in %1")
                                   .arg(session.tempFile()));
    // Tested before the failed sweep, so if both happened the interrupt is what gets reported. An
    // interrupted run writes no trace, even if some sweeps were done.
    if (interrupts.interrupted())
        return operationFailed(QStringLiteral("pelion: interrupted after %1 sweep(s); the meter's parameters "
                                              "were restored")
                                   .arg(sweeper.done()));
    if (sweeper.failedAt() > 0)
        return operationFailed(QStringLiteral("pelion: sweep %1 of path %2 failed; the meter's parameters "
                                              "were restored")
                                   .arg(sweeper.failedAt())
                                   .arg(*path));
    // The session still holds the trace after the restore, so a file that cannot be written no
    // longer affects the meter.
    if (!WriteScopeTrace(*out, session.trace(), &error))
        return operationFailed(QStringLiteral("pelion: ") + error);
    // If only the picture fails, the exit code says so but the CSV written above stays.
    if (png && !writePicture(*png, session.trace()))
        return ExitFailed;
    return ExitOk;
}

// With Draws::WithOption, verbDraws looks for "--png" or "--png=..." in the arguments, so a sweep
// that saves only the CSV runs without a GUI application.
const VerbRegistration registration(
    {kVerb,
     QStringLiteral("scope %1 --path P [--zoom Z] [--envelope] [--sweeps N] -o TRACE.csv [--png TRACE.png]\n"
                    "       pelion scope --open TRACE.csv|TRACE.dat --png OUT.png")
         .arg(linkUsage()),
     QStringLiteral("sweep a 3640 path in scope mode and restore its parameters; or draw a saved trace"),
     &runScope, Draws::WithOption, QStringLiteral("--png")});

}  // namespace
