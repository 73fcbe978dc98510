// pelion log setup LINK [--file main|temp] [--json]
// pelion log setup LINK --set KEY=VALUE ... [--file main|temp] [--yes]
// pelion log dir LINK [--json]
// pelion log download LINK -o DIR [--recent N | --all] [--append]
//
// The 3640 meter's data logger: its settings and capacity, its directory,
// and the download of its log into a data set. Ctrl-C during a download
// stops it after the current sub-block; the blocks stored stay.
#include "cli/cli_common.h"
#include "cli/log_args.h"
#include "cli/link_options.h"
#include "cli/verb_registry.h"
#include "base/file_utils.h"
#include "datalog/log_retrieval.h"
#include "datalog/logger_settings.h"
#include "meter/meter.h"
#include "meter/meter_log_adapter.h"
#include "platform/host.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kVerb = QStringLiteral("log");

// The single arg() fills every %1 with the link options. This runs during static initialization,
// from the registration at the end, so nothing it calls may count on the application object.
QString usage()
{
    const QString link = linkUsage();
    return QStringLiteral("log setup %1 [--file main|temp] [--json]\n"
                          "       pelion log setup %1 --set KEY=VALUE ... [--file main|temp] [--yes]\n"
                          "       pelion log dir %1 [--json]\n"
                          "       pelion log download %1 -o DIR [--recent N | --all] [--append]\n"
                          "  --set keys: interval=H:M:S, sections=LIST (1-4), paths=LIST (1-10),\n"
                          "              variables=LIST (box names or bit numbers 0-15), status=on|off,\n"
                          "              stop-when-full=on|off, log-parameters=on|off; LIST is e.g. 1,3-5 or none")
        .arg(link);
}

QString onOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

// Channel numbers of a word, from 1.
QList<int> ticked(int32_t word, int shift, int count)
{
    QList<int> out;
    // Reverses parseChannelList: bit shift + i stands for number i + 1. With word 5, shift 0 and
    // count 4, bits 0 and 2 are set and the result is 1, 3. Bits outside the range are ignored.
    for (int i = 0; i < count; ++i)
        if ((word >> (shift + i)) & 1)
            out << i + 1;
    return out;
}

// Writes a form that --set accepts again, though ranges are not folded: 1,3-5 comes back as
// 1,3,4,5.
QString listText(const QList<int>& numbers)
{
    if (numbers.isEmpty())
        return QStringLiteral("none");
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    return parts.join(QLatin1Char(','));
}

// The bit number is also the index into the name table, so names come out in bit order and the
// table needs an entry for each bit below logvar::kCount.
QStringList variableNames(int32_t word)
{
    QStringList names;
    for (int b = 0; b < logvar::kCount; ++b)
        if (logvar::has(word, b))
            names << QString::fromLatin1(LoggedVariableNames()[size_t(b)]);
    return names;
}

QJsonArray jsonNumbers(const QList<int>& numbers)
{
    QJsonArray a;
    for (int n : numbers)
        a.append(n);
    return a;
}

// Prints one file's settings as they stand in `d`, without asking the meter. Log parameters and
// the file in use are taken from `d` itself, the rest from the settings of the chosen file.
void printSetup(const DatalogParams& d, LogFile file, bool json)
{
    const LogFileSettings s = FileSettings(d, file);
    // Computed from the settings, and the capacity line is based on it. The count held in the
    // settings can differ, so the JSON gives it separately as valuesPerRecordStored.
    const int n = ValuesPerRecord(s);
    const QString capacity = CapacityLine(file, s.intervalSeconds(), n);
    const QList<int> sections = ticked(s.channels, 0, kLoggerSections);
    const QList<int> paths = ticked(s.channels, kPathShift3640, kLogPaths);
    if (json) {
        QJsonObject o;
        o[QStringLiteral("file")] = QLatin1String(LogFileName(file));
        o[QStringLiteral("fileInUse")] = QLatin1String(LogFileName(LogFileOf(d.TempMain)));
        o[QStringLiteral("logStatus")] = s.logStatus;
        o[QStringLiteral("logParameters")] = d.LogParameters != 0;
        o[QStringLiteral("stopWhenFull")] = s.circularStop;
        o[QStringLiteral("hours")] = s.hours;
        o[QStringLiteral("minutes")] = s.minutes;
        o[QStringLiteral("seconds")] = s.seconds;
        o[QStringLiteral("interval")] = double(s.intervalSeconds());
        o[QStringLiteral("sections")] = jsonNumbers(sections);
        o[QStringLiteral("paths")] = jsonNumbers(paths);
        o[QStringLiteral("variables")] = QJsonArray::fromStringList(variableNames(s.variables));
        o[QStringLiteral("variableBits")] = s.variables;
        o[QStringLiteral("valuesPerRecord")] = n;
        o[QStringLiteral("valuesPerRecordStored")] = s.valuesPerRecord;
        o[QStringLiteral("capacity")] = capacity;
        printOut(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
        return;
    }
    const QStringList names = variableNames(s.variables);
    // The first arg() fills places 1 to 5 at once, the later ones the lowest place still open, so
    // their order matters. An interval of 1 hour 5 minutes prints as 01:05:00. The second template
    // starts again at %1 and is filled on its own before the two are joined.
    printOut(QStringLiteral("file: %1%2\n"
                            "log status: %3\n"
                            "log parameters: %4\n"
                            "stop when full: %5\n"
                            "interval: %6:%7:%8 (%9 s)\n")
                 .arg(QLatin1String(LogFileName(file)),
                      LogFileOf(d.TempMain) == file ? QStringLiteral(" (in use)") : QString(), onOff(s.logStatus),
                      onOff(d.LogParameters != 0), onOff(s.circularStop))
                 .arg(s.hours, 2, 10, QLatin1Char('0'))
                 .arg(s.minutes, 2, 10, QLatin1Char('0'))
                 .arg(s.seconds, 2, 10, QLatin1Char('0'))
                 .arg(s.intervalSeconds()) +
             QStringLiteral("sections: %1\npaths: %2\nvariables: %3\nvalues per record: %4\n%5")
                 .arg(listText(sections), listText(paths),
                      names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", ")))
                 .arg(n)
                 .arg(capacity));
}

// Ignores case and surrounding blanks; anything else, empty text included, gives nullopt, so a
// typing error is not taken for "off".
std::optional<bool> parseOnOff(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("on") || t == QLatin1String("1") || t == QLatin1String("yes"))
        return true;
    if (t == QLatin1String("off") || t == QLatin1String("0") || t == QLatin1String("no"))
        return false;
    return std::nullopt;
}

// Applies one KEY=VALUE to a file's settings; the error text when it is bad.
QString applySetting(const QString& assignment, LogFileSettings& s, bool& logParameters)
{
    // Splits at the first "=", so a value may hold further ones. A missing "=" (-1) and an empty
    // key (0) are both refused.
    const qsizetype eq = assignment.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return QStringLiteral("--set wants KEY=VALUE, not '%1'").arg(assignment);
    const QString key = assignment.left(eq).trimmed().toLower();
    const QString value = assignment.mid(eq + 1);
    if (key == QLatin1String("interval")) {
        const auto hms = parseInterval(value);
        if (!hms)
            return QStringLiteral("interval wants H:M:S with hours 0-24, minutes and seconds 0-59");
        // Assigned only once the whole interval has been parsed, so a refused assignment leaves
        // the settings as they were. The other keys keep to the same order.
        s.hours = hms->hours;
        s.minutes = hms->minutes;
        s.seconds = hms->seconds;
    } else if (key == QLatin1String("sections") || key == QLatin1String("paths")) {
        const bool sections = key == QLatin1String("sections");
        const int count = sections ? kLoggerSections : kLogPaths;
        const int shift = sections ? 0 : kPathShift3640;
        const auto word = parseChannelList(value, count, shift);
        if (!word)
            return QStringLiteral("%1 wants a list of numbers from 1 to %2, or none").arg(key).arg(count);
        // Sections and paths share this word, so only the bits of the named group are cleared
        // before the new ones go in. For sections=1,3 with count 4 and shift 0 the mask is 15:
        // channels 0x3F become 0x30, then 0x35. The list replaces the group's old choice and does
        // not add to it.
        s.channels = (s.channels & ~(((int32_t(1) << count) - 1) << shift)) | *word;
    } else if (key == QLatin1String("variables")) {
        QString bad;
        const auto word = parseVariableList(value, &bad);
        if (!word)
            return QStringLiteral("unknown variable '%1' (a box name such as \"Section Flow\" or a bit number 0-15)")
                .arg(bad);
        s.variables = *word;
    } else if (key == QLatin1String("status") || key == QLatin1String("stop-when-full") ||
               key == QLatin1String("log-parameters")) {
        // The three switches share one parser. log-parameters goes to its own reference because it
        // is not part of a file's settings.
        const auto on = parseOnOff(value);
        if (!on)
            return QStringLiteral("%1 wants on or off").arg(key);
        if (key == QLatin1String("status"))
            s.logStatus = *on;
        else if (key == QLatin1String("stop-when-full"))
            s.circularStop = *on;
        else
            logParameters = *on;
    } else {
        return QStringLiteral("unknown --set key '%1' (interval, sections, paths, variables, status, stop-when-full, "
                              "log-parameters)")
            .arg(key);
    }
    // An empty text tells the caller that the assignment was applied.
    return {};
}

int runSetup(QStringList args, const LinkOptions& link)
{
    QString error;
    const auto fileText = takeOption(args, QStringLiteral("--file"), error);
    const bool json = takeFlag(args, QStringLiteral("--json"));
    QStringList sets;
    // Collects repeated --set options in the order given. takeOption gives nothing both when none
    // is left and on an error, so the error is looked at after the loop; an error from --file
    // keeps the loop from starting.
    while (error.isEmpty()) {
        const auto set = takeOption(args, QStringLiteral("--set"), error);
        if (!set)
            break;
        sets << *set;
    }
    if (!error.isEmpty())
        return usageError(kVerb, error);
    if (!args.isEmpty())
        return usageError(kVerb, QStringLiteral("unexpected argument '%1'").arg(args.constFirst()));
    // Stays empty without --file; the choice then falls to the file the meter reports as in use,
    // which is known only after reading its parameters.
    std::optional<LogFile> file;
    if (fileText) {
        if (*fileText == QLatin1String("main"))
            file = LogFile::Main;
        else if (*fileText == QLatin1String("temp"))
            file = LogFile::Temporary;
        else
            return usageError(kVerb, QStringLiteral("--file wants main or temp"));
    }
    // Check every assignment before anything reaches the meter.
    {
        LogFileSettings probe;
        bool logParameters = false;
        // Whether an assignment is refused depends on its text alone and not on the settings it
        // changes. A pass over default settings is therefore enough, and the later pass over the
        // real ones can ignore the result.
        for (const QString& set : sets)
            if (const QString why = applySetting(set, probe, logParameters); !why.isEmpty())
                return usageError(kVerb, why);
    }

    MeterSession session(link);
    if (!session.connect())
        return ExitFailed;
    CMeterLogAdapter meter(session.meter());
    DatalogParams d{};
    if (!meter.getDatalogParams(d))
        return operationFailed(QStringLiteral("pelion: unable to retrieve the Datalog Parameters from the flowmeter"));
    // Without --file this is the file in use, so a plain `log setup LINK` shows what the meter is
    // logging to.
    const LogFile shown = file.value_or(LogFileOf(d.TempMain));
    if (sets.isEmpty()) {
        printSetup(d, shown, json);
        return ExitOk;
    }
    // Starts from what the meter reported, so keys that no --set names keep their present values.
    // When a key is given twice, the later one wins.
    LogFileSettings s = FileSettings(d, shown);
    bool logParameters = d.LogParameters != 0;
    for (const QString& set : sets)
        applySetting(set, s, logParameters);
    // Asked after the parameters are read but before anything is sent; a "no" ends with a failure
    // code, so a script can tell that nothing changed.
    if (!host().askYesNo(QStringLiteral("Changing the Datalog Settings in the Flowmeter\nWill cause any unsaved data to "
                                        "be lost\n\nDo you wish to continue?")))
        return operationFailed(QStringLiteral("pelion: nothing was sent"));
    StoreFileSettings(d, shown, s);
    // Sending settings for a file also makes it the file in use: `--file temp` stores 0 here even
    // if the meter was logging to the main file.
    d.TempMain = shown == LogFile::Main ? 1 : 0;
    d.LogParameters = logParameters ? 1 : 0;
    SetStatusText(QStringLiteral("Sending New Datalog Parameters to Flowmeter"));
    switch (meter.setDatalogParams(d)) {
    case LogMeter::SetResult::Declined:
        return operationFailed(QStringLiteral("pelion: nothing was sent"));
    case LogMeter::SetResult::Failed:
        return operationFailed(QStringLiteral("Unable to send the Datalog Parameters to the flowmeter\n\nCheck "
                                              "Connections and try again"));
    case LogMeter::SetResult::Done:
        break;
    }
    SetStatusReady();
    // Shows the parameters held in `d` after sending; the meter is not read a second time.
    printSetup(d, shown, json);
    return ExitOk;
}

int runDir(QStringList args, const LinkOptions& link)
{
    const bool json = takeFlag(args, QStringLiteral("--json"));
    if (!args.isEmpty())
        return usageError(kVerb, QStringLiteral("unexpected argument '%1'").arg(args.constFirst()));
    MeterSession session(link);
    if (!session.connect())
        return ExitFailed;
    CMeterLogAdapter meter(session.meter());
    // Only the directory part of the retrieval is used: no folder is set and start() is not
    // called, so no blocks are downloaded.
    CLogRetrieval r(meter);
    if (!r.readDirectory())
        return ExitFailed;
    const LogPlan& p = r.plan();
    const LogDirectory& dir = r.logDirectory();
    if (json) {
        QJsonObject o;
        o[QStringLiteral("mainValues")] = double(dir.valueCount(LogFile::Main));
        o[QStringLiteral("temporaryValues")] = double(dir.valueCount(LogFile::Temporary));
        o[QStringLiteral("file")] = QLatin1String(LogFileName(p.file));
        o[QStringLiteral("valuesPerRecord")] = p.n;
        o[QStringLiteral("interval")] = double(p.intervalSeconds);
        o[QStringLiteral("blockLength")] = p.blockLength;
        o[QStringLiteral("recordsPerBlock")] = p.recordsPerBlock();
        o[QStringLiteral("blocks")] = p.blocks;
        // Blocks are counted from 0, so the last one is blocks - 1. Its length is given separately
        // because it can differ from blockLength.
        o[QStringLiteral("lastBlockWords")] = p.wordsOfBlock(p.blocks - 1);
        o[QStringLiteral("hours")] = p.hours;
        o[QStringLiteral("summary")] = p.summaryLine();
        o[QStringLiteral("firmware")] = r.firmware();
        o[QStringLiteral("twelveHour")] = r.twelveHour();
        printOut(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
        return ExitOk;
    }
    // Nine values fill the first template, and the second begins again at %1. Hours are rounded to
    // one decimal here (12.34 prints as 12.3), while the JSON carries the full value.
    printOut(QStringLiteral("main values: %1\ntemporary values: %2\nfile: %3\nvalues per record: %4\ninterval: %5 s\n"
                            "block length: %6 words (%7 records)\nblocks: %8\nlast block: %9 words\n")
                 .arg(dir.valueCount(LogFile::Main))
                 .arg(dir.valueCount(LogFile::Temporary))
                 .arg(QLatin1String(LogFileName(p.file)))
                 .arg(p.n)
                 .arg(p.intervalSeconds)
                 .arg(p.blockLength)
                 .arg(p.recordsPerBlock())
                 .arg(p.blocks)
                 .arg(p.wordsOfBlock(p.blocks - 1)) +
             QStringLiteral("hours: %1\n%2\nfirmware: %3\ntwelve-hour clock: %4")
                 .arg(QString::asprintf("%.1f", p.hours), p.summaryLine(), r.firmware(),
                      r.twelveHour() ? QStringLiteral("yes") : QStringLiteral("no")));
    return ExitOk;
}

// Ctrl-C: the signal handler only writes a byte; the event loop, which
// every wait of a block read runs, turns it into a cancel.
int g_interruptPipe[2] = {-1, -1};

void onInterrupt(int)
{
    const char byte = 1;
    // write() is one of the few calls POSIX allows in a signal handler; printing or calling into
    // Qt here could deadlock. The result can be dropped: if the pipe is full, bytes are already
    // waiting to wake the reader.
    const ssize_t ignored = ::write(g_interruptPipe[1], &byte, 1);
    (void)ignored;
}

// Turns SIGINT and SIGTERM into a cancel for as long as the object lives, then puts the previous
// handling back. The retrieval is held by reference and must outlive it. The pipe is global,
// because a signal handler gets no context, so only one such object may exist at a time.
class InterruptCancels {
public:
    explicit InterruptCancels(CLogRetrieval& retrieval)
    {
        // Non-blocking at both ends: the handler must not hang on a full pipe, and the draining
        // loop below must end on an empty one. If no pipe can be made, the handlers are left alone
        // and a signal keeps its former effect.
        if (::pipe2(g_interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(g_interruptPipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [&retrieval] {
            char buf[16];
            // Empties the pipe, since the notifier would fire again while bytes remain. Several
            // quick presses of Ctrl-C thus end up as one activation.
            while (::read(g_interruptPipe[0], buf, sizeof buf) > 0) {
            }
            // A further Ctrl-C while the cancel is pending neither repeats the message nor asks
            // again.
            if (!retrieval.cancelRequested()) {
                printErr(QStringLiteral("pelion: cancelling after the current sub-block"));
                retrieval.cancel();
            }
        });
        // Installed last, when the pipe and its reader exist, so the handler finds a valid
        // descriptor. The zeroed flags leave out SA_RESTART, so a signal may interrupt a blocking
        // system call instead of having it resumed.
        struct sigaction sa {};
        sa.sa_handler = onInterrupt;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGINT, &sa, &m_previousInt);
        ::sigaction(SIGTERM, &sa, &m_previousTerm);
    }
    ~InterruptCancels()
    {
        // Without a notifier the constructor gave up early, and there are no handlers to restore
        // and no descriptors to close.
        if (!m_notifier)
            return;
        ::sigaction(SIGINT, &m_previousInt, nullptr);
        ::sigaction(SIGTERM, &m_previousTerm, nullptr);
        // The order matters: the old handlers are back before this, so no signal writes to a
        // closed pipe, and the notifier goes before the descriptor it watches is closed.
        m_notifier.reset();
        ::close(g_interruptPipe[0]);
        ::close(g_interruptPipe[1]);
        g_interruptPipe[0] = g_interruptPipe[1] = -1;
    }
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Filled by sigaction only when the notifier was made; the destructor relies on that.
    struct sigaction m_previousInt {}, m_previousTerm {};
};

int runDownload(QStringList args, const LinkOptions& link)
{
    QString error;
    const auto out = takeOption(args, QStringLiteral("-o"), error);
    const auto recentText = takeOption(args, QStringLiteral("--recent"), error);
    const bool all = takeFlag(args, QStringLiteral("--all"));
    const bool append = takeFlag(args, QStringLiteral("--append"));
    if (!error.isEmpty())
        return usageError(kVerb, error);
    if (!args.isEmpty())
        return usageError(kVerb, QStringLiteral("unexpected argument '%1'").arg(args.constFirst()));
    if (!out || out->isEmpty())
        return usageError(kVerb, QStringLiteral("-o DIR is required"));
    if (recentText && all)
        return usageError(kVerb, QStringLiteral("--recent and --all cannot be given together"));
    std::optional<long long> recent;
    if (recentText) {
        recent = parseInteger(*recentText, 1, 255);
        if (!recent)
            return usageError(kVerb, QStringLiteral("--recent wants a number of blocks from 1 to 255"));
    }

    MeterSession session(link);
    if (!session.connect())
        return ExitFailed;
    CMeterLogAdapter meter(session.meter());
    CLogRetrieval r(meter);
    // Made absolute and cleaned so that the parent comes out right: "data/run1/" loses its
    // trailing slash, and the parent is "data", not the folder itself.
    const QString folder = QDir::cleanPath(QFileInfo(*out).absoluteFilePath());
    // The data set itself is made one level deep, as the dialog makes it; a
    // script's path to it is made here.
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return operationFailed(QStringLiteral("Unable to create folder: %1\n\nData will not be Collected").arg(parent));
    r.setFolder(folder);
    r.setAppend(append);
    // All data is the default, with or without --all; only --recent narrows it. When appending,
    // --all matters: it raises the number of recent blocks to the whole plan.
    r.choice().allData = !recent;
    r.choice().recentBlocks = recent ? int(*recent) : 1;
    // Must come after the folder and append mode are set, and before appending(), plan() and
    // appendCount() are consulted below.
    if (!r.prepare())
        return ExitFailed;
    // Appending takes the blocks since the data set's last record unless told.
    if (r.appending())
        r.choice().recentBlocks = recent ? int(*recent)
                                         : all ? r.plan().blocks
                                               : int(std::min<int64_t>(r.appendCount(), r.plan().blocks));
    // finish() is called even when the start fails, as it is after every way out of the download
    // loop.
    if (!r.start()) {
        r.finish();
        return ExitFailed;
    }
    // Set up only now, so Ctrl-C during connecting and preparing keeps its usual effect. Declared
    // after `r`, it is destroyed first, as its reference to `r` requires.
    InterruptCancels interrupts(r);
    QElapsedTimer clock;
    clock.start();
    const int total = r.endBlock() - r.firstBlock();
    int done = 0;
    while (r.hasNext()) {
        // The index and byte count are taken before next(), which moves on to the following block;
        // the difference afterwards is what this block cost.
        const int index = r.nextBlock();
        const int64_t bytesBefore = r.bytesRead();
        const CLogRetrieval::Step step = r.next();
        if (step == CLogRetrieval::Step::Cancelled || step == CLogRetrieval::Step::Failed)
            break;
        // Skipped blocks count as done too, so the progress reaches the total. Counting before the
        // division below also keeps `done` from being 0.
        ++done;
        const double elapsed = double(clock.elapsed()) / 1000.0;
        // Average time per block so far times the blocks still to come: 30 s for 3 of 12 blocks
        // gives 30 / 3 * 9 = 90 s left.
        const double left = elapsed / done * (total - done);
        printErr(QStringLiteral("block %1 of %2 (index %3): %4, %5 bytes, %6 s elapsed, about %7 s left")
                     .arg(done)
                     .arg(total)
                     .arg(index)
                     .arg(step == CLogRetrieval::Step::Skipped ? QStringLiteral("skipped") : QStringLiteral("stored"))
                     .arg(r.bytesRead() - bytesBefore)
                     .arg(QString::asprintf("%.1f", elapsed))
                     .arg(QString::asprintf("%.0f", left)));
    }
    // Taken before finish(), so that the exit code is decided by how the last block ended.
    const CLogRetrieval::Step last = r.lastStep();
    r.finish();
    // Printed after a cancel or a failure as well, because the blocks stored up to then stay in
    // the data set.
    printOut(QStringLiteral("%1 blocks, %2 records into %3 (prefix %4)")
                 .arg(r.blocksStored())
                 .arg(r.recordsWritten())
                 .arg(r.folder(), r.prefix().isEmpty() ? QStringLiteral("none") : r.prefix()));
    if (last == CLogRetrieval::Step::Cancelled) {
        printErr(QStringLiteral("pelion: the download was cancelled; %1 blocks were stored").arg(r.blocksStored()));
        return ExitFailed;
    }
    // Reaching the last block is not enough for success: any failure recorded on the way also
    // gives the failure code.
    if (last == CLogRetrieval::Step::Failed || r.failures().any())
        return ExitFailed;
    return ExitOk;
}

int runLog(const QStringList& arguments)
{
    QStringList args = arguments;
    if (args.isEmpty())
        return usageError(kVerb, QStringLiteral("log wants setup, dir or download"));
    const QString sub = args.takeFirst();
    // Checked before the link options, so a mistyped sub-command is named as such and not hidden
    // behind a complaint about the link.
    if (sub != QLatin1String("setup") && sub != QLatin1String("dir") && sub != QLatin1String("download"))
        return usageError(kVerb, QStringLiteral("unknown log command '%1' (use setup, dir or download)").arg(sub));
    QString error;
    LinkOptions link;
    // Removes the link options from `args`; the sub-commands treat whatever is left after their
    // own options as unexpected.
    if (!takeLinkOptions(args, link, error))
        return usageError(kVerb, error);
    if (sub == QLatin1String("setup"))
        return runSetup(args, link);
    if (sub == QLatin1String("dir"))
        return runDir(args, link);
    return runDownload(args, link);
}

const VerbRegistration registration({kVerb, usage(), QStringLiteral("set up, list and download a 3640 meter's data log"),
                                     &runLog});

}  // namespace
