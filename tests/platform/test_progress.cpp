// The progress channel: nested scopes as the hosts see them, the cancel
// request's life, the shield for the exchanges that restart a meter, and
// the command line's progress line and Ctrl-C.
#include "platform/progress.h"

#include "common/scripted_host.h"
#include "platform/console_host.h"
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include <QString>
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

// Reads until read() returns zero or less, so the descriptor must be non-blocking: with a blocking
// one the loop would hang as soon as the buffered bytes were used up.
QString drain(int fd)
{
    QByteArray all;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        all.append(buf, qsizetype(n));
    }
    return QString::fromLocal8Bit(all);
}

}  // namespace

TEST(Progress, NestedScopesShowAsOneLineAndTheOutermostCountDrivesTheBar)
{
    ScriptedHost h;
    {
        ProgressScope outer(QStringLiteral("Receiving parameters"), 9);
        // The step text becomes a second part of the line after the title. The bar reads 2 of 9
        // from here on.
        outer.step(2, QStringLiteral("Path Parameters"));
        {
            // An empty title adds no part of its own, so the joined line has three parts and not
            // four. The inner 1 of 10 must not reach the bar.
            ProgressScope inner(QString(), 10);
            inner.step(1, QStringLiteral("attempt 2 of 10"));
            EXPECT_EQ(ProgressText(ProgressFrames()),
                      QStringLiteral("Receiving parameters \u2013 Path Parameters \u2013 attempt 2 of 10"));
            EXPECT_EQ(ProgressBar(ProgressFrames()), std::make_pair(2, 9));
        }
        // No text is passed here, and the check below shows that the earlier "Path Parameters"
        // stays. The finished inner scope's part is gone.
        outer.step(12);   // beyond the total: held at the total
        EXPECT_EQ(ProgressBar(ProgressFrames()), std::make_pair(9, 9));
        EXPECT_EQ(ProgressText(ProgressFrames()), QStringLiteral("Receiving parameters \u2013 Path Parameters"));
    }
    // Closing the outermost scope empties the frame list, and the host gets one last update with
    // no frames. A host can take that as the signal to remove its display.
    EXPECT_FALSE(ProgressActive());
    ASSERT_FALSE(h.progressUpdates().empty());
    EXPECT_TRUE(h.progressUpdates().back().empty()) << "the host hears the end";
    // A scope without a count shows no bar position.
    ProgressScope busy(QStringLiteral("Connecting"));
    EXPECT_EQ(ProgressBar(ProgressFrames()), std::make_pair(0, 0));
}

TEST(Progress, ACancelLivesFromTheRequestToTheEndOfTheOutermostScope)
{
    ScriptedHost h;
    RequestCancel();   // nothing runs: forgotten
    EXPECT_FALSE(CancelRequested());
    {
        ProgressScope work(QStringLiteral("Sending"), 3);
        EXPECT_FALSE(work.cancelled());
        {
            ProgressScope inner(QStringLiteral("block"));
            // The request is made while the inner scope is the innermost one. It belongs to the
            // whole stack, so the outer scope sees it after the inner one has closed.
            RequestCancel();
        }
        EXPECT_TRUE(work.cancelled()) << "an inner scope's end keeps the request";
        {
            // The shield hides the request from CancelRequested() but does not drop it:
            // CancelWasRequested() still answers true, and the request shows again when the shield
            // goes out of scope.
            const CancelShield shield;
            EXPECT_FALSE(CancelRequested()) << "restart exchanges run";
            EXPECT_TRUE(CancelWasRequested());
        }
        EXPECT_TRUE(CancelRequested());
        // With a cancel pending, the failure text is replaced by "Cancelled." and goes to the
        // host's cancelled reports, leaving its messages empty. This must happen inside the scope,
        // whose end clears the request.
        ReportFailure(QStringLiteral("Unable to Send System Parameters"));
    }
    EXPECT_FALSE(CancelRequested());
    EXPECT_TRUE(h.messages().isEmpty());
    EXPECT_EQ(h.cancelledReports(), QStringList{"Cancelled."});
    // The next work starts without the old request, and fails with its box.
    ProgressScope next(QStringLiteral("Receiving"));
    EXPECT_FALSE(CancelRequested());
    ReportFailure(QStringLiteral("Unable to Get System Parameters"));
    EXPECT_EQ(h.messages(), QStringList{"Unable to Get System Parameters"});
}

TEST(ConsoleProgress, ALineRewrittenOnATerminalOnlyAndNotWhenQuiet)
{
    struct Case {
        bool terminal;
        bool quiet;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "terminal " << c.terminal << " quiet " << c.quiet);
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // drain() depends on this to stop when the terminal has no more output.
        fcntl(master, F_SETFL, O_NONBLOCK);
        // fdopen takes ownership of the slave descriptor, so fclose(err) closes it too. In the
        // temporary file case the slave is never wrapped and needs its own close at the end.
        FILE* err = c.terminal ? fdopen(slave, "w") : std::tmpfile();
        ConsoleHost console(stdin, err);
        console.setQuiet(c.quiet);
        setHost(&console);
        {
            ProgressScope work(QStringLiteral("Receiving parameters"), 4);
            work.step(1, QStringLiteral("Section Parameters"));
            console.message(QStringLiteral("a message"));
            work.step(2, QStringLiteral("Path"));
        }
        // The console lives only for this round of the loop, so it is unregistered before it is
        // destroyed.
        setHost(nullptr);
        // Output may still sit in the stdio buffer; unflushed, it would be missing from what
        // drain() reads.
        std::fflush(err);
        QString shown;
        if (c.terminal) {
            shown = drain(master);
        } else {
            std::rewind(err);
            char buf[4096];
            const size_t n = std::fread(buf, 1, sizeof buf, err);
            shown = QString::fromLocal8Bit(buf, qsizetype(n));
        }
        if (c.terminal && !c.quiet) {
            // Step 1 of 4 gives 25%, step 2 gives 50%. The console joins the parts with a plain
            // hyphen, where ProgressText uses a dash.
            EXPECT_TRUE(shown.contains(QStringLiteral("\r[ 25%] Receiving parameters - Section Parameters")))
                << shown.toStdString();
            EXPECT_TRUE(shown.contains(QStringLiteral("\r[ 50%] Receiving parameters - Path")));
            // the message stands on a line of its own, the progress line cleared first
            const qsizetype at = shown.indexOf(QStringLiteral("a message"));
            // Stops the test if the message is missing or comes first, since the next line reads
            // the character before it.
            ASSERT_GT(at, 0);
            EXPECT_EQ(shown[at - 1], QLatin1Char('\r'));
            EXPECT_TRUE(shown.endsWith(QLatin1Char('\r'))) << "the line is wiped at the end";
        } else {
            // Quiet mode and redirected output drop only the progress line; ordinary messages
            // still come through.
            EXPECT_FALSE(shown.contains(QStringLiteral("Receiving"))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QStringLiteral("a message")));
        }
        std::fclose(err);
        if (!c.terminal)
            ::close(slave);
        ::close(master);
    }
}

TEST(ConsoleProgress, CtrlCDuringWorkAsksItToStopThroughTheEventLoop)
{
    std::FILE* err = std::tmpfile();
    ConsoleHost console(stdin, err);
    setHost(&console);
    ASSERT_TRUE(console.installInterruptHandler());
    {
        ProgressScope work(QStringLiteral("Receiving parameters"), 9);
        // raise() returns after the handler has run, and no events are dispatched in between. The
        // request can therefore not be set yet.
        std::raise(SIGINT);
        EXPECT_FALSE(CancelRequested()) << "the handler only wakes the loop";
        // Two seconds at most. A wait may return after an unrelated event, so the loop checks the
        // request again each time.
        const int64_t deadline = TickCount() + 2000;
        while (!CancelRequested() && TickCount() < deadline)
            PumpWaitUntil(deadline);
        EXPECT_TRUE(CancelRequested());
        // Two failures for one cancelled job, as when a caller reports after its callee. Together
        // they must give a single "Cancelled." line.
        ReportFailure(QStringLiteral("Unable to Get System Parameters"));
        ReportFailure(QStringLiteral("Parameter download failed"));
    }
    console.removeInterruptHandler();
    setHost(nullptr);
    std::rewind(err);
    char buf[4096];
    const size_t n = std::fread(buf, 1, sizeof buf, err);
    const QString shown = QString::fromLocal8Bit(buf, qsizetype(n));
    EXPECT_TRUE(shown.contains(QStringLiteral("Cancelling")));
    EXPECT_EQ(shown.count(QStringLiteral("Cancelled.")), 1) << "said once" << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Unable to")));
    std::fclose(err);
    // Passing null as the new action only queries the current one. The check assumes SIGINT had
    // its default action before the handler was installed.
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "the previous handler is back";
}
