/*
 * Carries out the main window's commands and keeps the state they share: the current meter, the
 * connected flag, the current file and the busy count. A command enters through run(), which asks
 * isEnabled() and then works inside a BusyScope; a request to close that arrives meanwhile is
 * remembered and carried out when the last scope ends. Work on parameters goes through m_meter,
 * questions to the operator through host(), and window changes through m_ui, which may be null.
 * The meter is created with a raw pointer to m_commCenter, so it has to be released before that
 * object.
 */
#include "app/app_controller.h"
#include "base/file_utils.h"
#include "base/inistore.h"
#include "app/meter_snapshot.h"
#include "link/comm_center.h"
#include "meter/meter.h"
#include "meter/meter_models.h"
#include "params/param_file.h"
#include "params/text_param_file.h"
#include "platform/host.h"
#include "platform/progress.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Asked when parameters obtained from the meter would otherwise be dropped with the meter object.
const QString kUnsavedQuestion =
    QStringLiteral("The parameters have not been saved\nWould you like to save them now?");
const QString kUnreadable = QStringLiteral("Unable to read flowmeter parameter file");
const QString kNoMeterType = QStringLiteral("Unable to create meter type");

// Commands of the window itself, which run even while a transfer is under way.
bool isFrameworkCommand(int id)
{
    // Exit is listed so that it stays selectable during a transfer; run() then only notes the
    // request instead of closing at once.
    return id == cmd::StatusBar || id == cmd::HelpTopics || id == cmd::About || id == cmd::Exit;
}
}

// Marks a command as under way for as long as the object lives. The count is undone in the
// destructor, so a handler may return early at any point. Scopes can nest, because only the one
// that brings the count back to zero triggers the follow-up in endBusy().
class CPelion32App::BusyScope {
public:
    explicit BusyScope(CPelion32App& app) : m_app(app) { ++m_app.m_busy; }
    ~BusyScope() { m_app.endBusy(); }
private:
    CPelion32App& m_app;
};

// Sets up the paths and the communication object; no meter exists yet. cleanPath drops a trailing
// separator, so "C:/Pelion/" becomes "C:/Pelion" and the names appended below, each starting with
// a slash, join with exactly one.
CPelion32App::CPelion32App(const QString& startFolder)
    : m_startFolder(QDir::cleanPath(startFolder))
{
    setStartFolder(m_startFolder);
    m_settingsFile = m_startFolder + QStringLiteral("/Pelion32.set");
    m_currentFile = m_startFolder + QStringLiteral("/Default.cfg");
    const QString data = m_startFolder + QStringLiteral("/Data");
    // The folder is created only when it is missing; the flag ends up false only if it neither
    // exists nor can be made.
    m_dataFolderReady = QFileInfo(data).isDir() || QDir().mkpath(data);
    m_commCenter = std::make_unique<CCommCenter>();
    // A missing entry reads as the default 0, so the extended menu needs an explicit 1 in the
    // settings file.
    m_extendedMenu = GetInteger(QStringLiteral("Application\\Menu"), QStringLiteral("flg"), 0, m_settingsFile) == 1;
    m_title = QString::fromLatin1(kIdleTitle);
}

CPelion32App::~CPelion32App()
{
    // After a completed closeRequested() the meter is already gone and nothing is left to do here.
    // Otherwise the link is closed before the meter object is destroyed.
    if (m_meter) {
        m_meter->Disconnect();
        m_meter.reset();
    }
}

// Ends one busy level. Nothing happens until the outermost level ends; then the window refreshes
// its commands, and a close held back during the work is started.
void CPelion32App::endBusy()
{
    if (--m_busy > 0)
        return;
    if (m_ui)
        m_ui->commandsChanged();
    if (m_closePending) {
        // Cleared before the window is asked to close, so that a busy scope opened and ended
        // during that close does not start it a second time.
        m_closePending = false;
        if (m_ui)
            m_ui->closeMainWindow();
    }
}

int CPelion32App::addLeaveGuard(LeaveGuard guard)
{
    // Ids only count up, so an id that was removed is not handed out again and a late
    // removeLeaveGuard() cannot hit another window's guard.
    const int id = m_nextGuard++;
    m_leaveGuards[id] = std::move(guard);
    return id;
}

void CPelion32App::removeLeaveGuard(int id)
{
    m_leaveGuards.erase(id);
}

bool CPelion32App::leaveAllowed()
{
    // A guard may end its window, which removes it: ask a copy.
    const auto guards = m_leaveGuards;
    // The first refusal ends the round and the remaining guards are not asked. An empty guard
    // counts as consent.
    for (const auto& [id, guard] : guards)
        if (guard && !guard())
            return false;
    return true;
}

void CPelion32App::setTitle(const QString& title)
{
    // Kept even without a window, so the title is not lost when m_ui is null.
    m_title = title;
    if (m_ui)
        m_ui->setTitle(title);
}

QString CPelion32App::modelTitle(bool afterConnect) const
{
    // No meter gives code 0. The code is checked before the cast to ModelCode, so an unknown one
    // leaves the name empty; only after a connect is "9999" shown in its place.
    const int code = m_meter ? m_meter->modelCode() : 0;
    QString name = isValidModelCode(code) ? modelName(ModelCode(code)) : QString();
    if (name.isEmpty() && afterConnect)
        name = QStringLiteral("9999");
    return QStringLiteral("Pelion %1 Flowmeter Interface").arg(name);
}

QString CPelion32App::fileTitle() const
{
    QString t = modelTitle();
    // A path of one character or none is taken as no file, and the title then names the model
    // alone.
    if (m_currentFile.size() > 1)
        t += QStringLiteral(" - ") + FileTitleOf(m_currentFile);
    return t;
}

// Asks for a model and puts the new meter in m_meter. Returns its model code, or -1 when no meter
// could be made; m_meter is null in that case, which is what some callers test instead. Without a
// window the model code passed on is 0.
int CPelion32App::createMeter()
{
    const int code = m_ui ? m_ui->chooseModel() : 0;
    m_meter = CreateMeter(code, m_commCenter.get());
    return m_meter ? m_meter->modelCode() : -1;
}

// Decides from the busy count, the connection and the model whether a command may run. run()
// applies the same test, so a command refused here has no effect however it was triggered. Ids not
// listed, such as Load, Save and ChangeModel, are allowed whenever nothing else is under way.
bool CPelion32App::isEnabled(int id) const
{
    if (isBusy() && !isFrameworkCommand(id))
        return false;
    // Both tests include the null check, so the model-dependent cases below are false while there
    // is no meter.
    const bool is3640 = m_meter && m_meter->isModel(ModelCode::M3640);
    const bool is2930 = m_meter && m_meter->isModel(ModelCode::M2930);
    switch (id) {
    case cmd::FlowmeterReset:
    case cmd::BackgroundImage:
        return false;
    case cmd::Connect:
        return !m_connected;
    case cmd::Disconnect:
    case cmd::Receive:
    case cmd::Transmit:
    case cmd::PathVariables:
    case cmd::GraphData:
    case cmd::GetVersion:
    case cmd::SetVolume:
    case cmd::SetClock:
    case cmd::ShowDifferences:
    case cmd::StopDsp:
    case cmd::StartDsp:
        return m_connected;
    case cmd::ScopeMode:
        return m_connected && is3640;
    // Needs the opposite of ScopeMode: saved waveforms are shown only while disconnected.
    case cmd::DisplaySavedWaveforms:
        return !m_connected && is3640;
    case cmd::TranslateLog:
        return is2930;
    case cmd::DatalogSetup:
    case cmd::RetrieveLog:
        return is3640;
    case cmd::ReviewHistorical:
    case cmd::DisplayRetrievedLog:
    case cmd::Print:
        return m_meter != nullptr;
    default:
        return true;
    }
}

// Returns false when the command was refused or is unknown, and true once it was dispatched. True
// says nothing about success: a cancelled dialog or a failed transfer also returns true.
bool CPelion32App::run(int id)
{
    if (m_closed)
        return false;
    // Handled ahead of the isEnabled() test and outside the busy scope. While a command runs, the
    // close is left to endBusy(), so the meter is not taken away from under a transfer.
    if (id == cmd::Exit) {
        if (isBusy())
            m_closePending = true;
        else if (m_ui)
            m_ui->closeMainWindow();
        return true;
    }
    if (!isEnabled(id))
        return false;
    if (id == cmd::StatusBar) {
        if (m_ui)
            m_ui->toggleStatusBar();
        return true;
    }
    if (id == cmd::HelpTopics) {
        host().showHelp(QStringLiteral("index"));
        return true;
    }
    if (id == cmd::About) {
        if (m_ui)
            m_ui->showAbout();
        return true;
    }

    // From here on other commands are refused until this one returns, even if a dialog or a
    // transfer lets the window process events. The commands above return earlier and so never
    // count as busy.
    BusyScope busy(*this);
    switch (id) {
    case cmd::Load: load(); break;
    case cmd::Save: save(); break;
    case cmd::SaveToCurrent: if (m_meter) saveToCurrent(); break;
    case cmd::Print: print(); break;
    case cmd::ChangeModel: changeModel(); break;
    case cmd::Connect: connectMeter(); break;
    case cmd::Disconnect:
        // A window that refuses to be left keeps the connection; the command still counts as
        // handled.
        if (!leaveAllowed())
            break;
        if (m_meter)
            m_meter->Disconnect();
        m_connected = false;
        break;
    case cmd::Receive: receive(); break;
    case cmd::Transmit: transmit(); break;
    case cmd::GetVersion: getVersion(); break;
    case cmd::ShowDifferences: showDifferences(); break;
    case cmd::CompareFiles: compareFiles(); break;
    case cmd::ScopeMode: scopeMode(); break;
    case cmd::SetVolume: setVolume(); break;
    case cmd::StopDsp:
        SetStatusText(m_meter && m_meter->StopDsp() ? QStringLiteral("DSP stop command confirmed")
                                                    : QStringLiteral("DSP stop command not confirmed"));
        break;
    case cmd::StartDsp:
        SetStatusText(m_meter && m_meter->StartDsp() ? QStringLiteral("DSP start command confirmed")
                                                     : QStringLiteral("DSP start command not confirmed"));
        break;
    case cmd::SystemParams:
        // The system parameters can be opened without a connection, so a meter is created on
        // demand. If no model results, no dialog opens.
        if (!m_meter)
            createMeter();
        if (m_meter)
            openDialog(id);
        break;
    case cmd::PathVariables:
    case cmd::GraphData:
    case cmd::SetClock:
    case cmd::ReviewHistorical:
    case cmd::DisplayRetrievedLog:
    case cmd::DisplaySavedWaveforms:
    case cmd::TranslateLog:
    case cmd::DatalogSetup:
    case cmd::RetrieveLog:
        if (m_meter)
            openDialog(id);
        break;
    default:
        return false;
    }
    return true;
}

// Looks up the handler registered for the command and passes it the meter by reference, so m_meter
// must not be null on entry.
void CPelion32App::openDialog(int id)
{
    const auto it = m_dialogs.find(id);
    if (it == m_dialogs.end()) {
        host().message(QStringLiteral("This function is not available in this build of Pelion32."));
        return;
    }
    it->second(*m_meter);
}

// Reads a file into the current meter, choosing the reader by suffix regardless of case. The
// caller must have made sure that m_meter exists. On failure the operator has already been told
// and the title is unchanged.
bool CPelion32App::readParameterFile(const QString& path, bool writeTextCopy)
{
    const QString suffix = QFileInfo(path).suffix();
    bool ok = false;
    if (suffix.compare(QStringLiteral("ACD"), Qt::CaseInsensitive) == 0) {
        ok = m_meter->LoadBinary(path, 0);
        if (ok && writeTextCopy) {
            // The text copy goes into the start folder and becomes the current file, so a later
            // save to the current file writes text there and not over the binary file that was
            // read.
            m_currentFile = m_startFolder + QLatin1Char('/') + FileTitleOf(path) + QStringLiteral(".cfg");
            m_meter->WriteTextFile(m_currentFile);
        }
    } else if (suffix.compare(QStringLiteral("CFG"), Qt::CaseInsensitive) == 0) {
        ok = m_meter->ReadTextFile(path);
    } else {
        host().message(QStringLiteral("Invalid File Name"));
        return false;
    }
    if (!ok) {
        host().message(kUnreadable);
        return false;
    }
    setTitle(fileTitle());
    return true;
}

void CPelion32App::load()
{
    if (!m_meter && createMeter() == -1) {
        host().message(kNoMeterType);
        return;
    }
    FileChoice request;
    request.title = QStringLiteral("Load Parameters");
    request.filter = QStringLiteral("Text Files (*.cfg)|*.cfg|Binary Files (*.acd)|*.acd||");
    request.initialPath = m_startFolder;
    QString path;
    if (!host().chooseOpenFile(request, path))
        return;
    m_currentFile = path;
    readParameterFile(path, true);
}

void CPelion32App::save()
{
    if (!m_meter)
        return;
    FileChoice request;
    request.title = QStringLiteral("Save Parameters");
    request.filter = QStringLiteral("Flowmeter Configuration Files  (*.cfg)|*.cfg||");
    request.defaultExtension = QStringLiteral("cfg");
    request.initialPath = m_currentFile;
    QString path;
    if (!host().chooseSaveFile(request, path))
        return;
    m_currentFile = path;
    // Declining to overwrite opens the dialog once more, starting from the refused name.
    // Cancelling there writes nothing.
    if (!ConfirmOverwrite(path)) {
        FileChoice again;
        again.title = request.title;
        again.defaultExtension = QStringLiteral("cfg");
        again.initialPath = path;
        QString other = path;
        if (!host().chooseSaveFile(again, other))
            return;
        m_currentFile = other;
    }
    saveToCurrent();
}

// Writes to m_currentFile without asking; m_meter must exist.
void CPelion32App::saveToCurrent()
{
    if (m_meter->WriteTextFile(m_currentFile)) {
        host().message(QStringLiteral("Parameters successfully Saved"));
        // askToSaveUnsaved() reads this flag as "there are unsaved parameters", so clearing it
        // after a good save stops the question from coming up again. A failed save leaves it as it
        // was.
        m_meter->setLastOperationSucceeded(false);
    } else {
        host().message(QStringLiteral("Parameters not Saved"));
    }
    // During shutdown the save may come from closeRequested(), where a new title is no longer
    // wanted.
    if (!m_closing)
        setTitle(fileTitle());
}

void CPelion32App::print()
{
    if (!m_meter)
        return;
    // Parameters already held are printed directly. Otherwise a file is read first, without the
    // text copy that load() makes.
    if (!m_meter->parametersValid()) {
        FileChoice request;
        request.title = QStringLiteral("Print Flowmeter Parameters");
        request.filter = QStringLiteral("Binary Files (*.acd)|*.acd|Text Files (*.cfg)|*.cfg||");
        request.initialPath = m_startFolder;
        QString path;
        if (!host().chooseOpenFile(request, path))
            return;
        m_currentFile = path;
        if (!readParameterFile(path, false))
            return;
    }
    m_meter->PrintParameters(fileTitle());
}

// Has to run while m_meter still exists, since save() writes from it; both callers release the
// meter only afterwards.
void CPelion32App::askToSaveUnsaved()
{
    if (m_meter && m_meter->lastOperationSucceeded() && host().askYesNo(kUnsavedQuestion))
        save();
}

// Replaces the meter by one of another model. Both the confirmation and the leave guards come
// before the disconnect, so a refusal leaves meter and connection untouched.
void CPelion32App::changeModel()
{
    if (m_meter) {
        if (!host().askYesNo(QStringLiteral("Are you sure??")))
            return;
        if (!leaveAllowed())
            return;
        if (m_meter->IsConnected())
            m_meter->Disconnect();
        m_connected = false;
        askToSaveUnsaved();
        m_meter.reset();
    }
    m_connected = false;
    // The old meter is already released here, so a cancelled choice leaves the program without a
    // meter and with the idle title.
    if (createMeter() == -1)
        setTitle(QString::fromLatin1(kIdleTitle));
    else
        setTitle(modelTitle());
}

void CPelion32App::connectMeter()
{
    if (!m_meter)
        createMeter();
    if (!m_meter)
        return;
    m_connected = m_meter->Connect();
    if (!m_connected) {
        // A failed attempt is also followed by Disconnect(), so the meter is not left in a
        // half-opened state.
        m_meter->Disconnect();
        return;
    }
    if (m_ui)
        m_ui->focusMainWindow();
    setTitle(modelTitle(true));
}

void CPelion32App::receive()
{
    if (!m_meter)
        return;
    bool received = false;
    bool cancelled = false;
    {
        // holds the operator's cancel until the failure is reported
        const ProgressScope work{QString()};
        received = m_meter->ReceiveAll();
        // A cancel counts only if the transfer failed; one that came too late to stop a complete
        // receive is ignored. It is read inside the scope, before the request can be forgotten.
        cancelled = !received && CancelWasRequested();
    }
    if (cancelled) {
        SetStatusText(CancelledText());
        return;
    }
    if (!received) {
        host().message(QStringLiteral("Parameter download failed"));
    } else {
        m_meter->ResumeMeter();
        // The parameters exist only in memory at this point. If the operator declines to save, the
        // title shows the current path with " ** " after it.
        if (host().askYesNo(QStringLiteral("Parameters have been received\n\nWould you like to save them?")))
            save();
        else
            setTitle(m_currentFile + QStringLiteral(" ** "));
    }
    SetStatusText(QStringLiteral("Ready...."));
}

void CPelion32App::transmit()
{
    if (!m_meter)
        return;
    if (host().askYesNo(QStringLiteral("Sending parameters will erase the current parameters.\n\nDo you wish to continue"))) {
        if (!m_meter->parametersValid())
            load();
        // Validity is tested again because load() may have been cancelled or failed. The question
        // about non-numbers comes last, so it is asked only about parameters that could be sent.
        if (m_meter && m_meter->parametersValid() && sendNonNumbersConfirmed()) {
            bool cancelled = false;
            {
                const ProgressScope work{QString()};
                if (!m_meter->SendAll()) {
                    // Noted inside the scope, as in receive(), because it decides the status text
                    // after the scope has ended.
                    cancelled = CancelWasRequested();
                    ReportFailure(QStringLiteral("Parameter upload failed"));
                }
            }
            // Done after a failed or cancelled upload as well, whereas receive() resumes the meter
            // only on success.
            m_meter->ResumeMeter();
            if (cancelled) {
                SetStatusText(CancelledText());
                return;
            }
        }
    }
    SetStatusText(QStringLiteral("Ready...."));
}

// Returns true when the parameters may be sent: either no value is NaN or infinite, or the
// operator agrees after seeing the names.
bool CPelion32App::sendNonNumbersConfirmed()
{
    // A NaN or an infinity would become the meter's parameter as it is.
    const QStringList keys = NonFiniteValueKeys(MeterParameters(*m_meter));
    if (keys.isEmpty())
        return true;
    constexpr qsizetype kShown = 12;   // the box stays on the screen
    QString list = keys.mid(0, kShown).join(QLatin1Char('\n'));
    // With 15 keys the box lists 12 and adds "... and 3 more"; with exactly 12 there is no extra
    // line.
    if (keys.size() > kShown)
        list += QStringLiteral("\n... and %1 more").arg(keys.size() - kShown);
    return host().askYesNo(QStringLiteral("These parameters hold no number:\n%1\n\nDo you wish to send them anyway?").arg(list));
}

void CPelion32App::getVersion()
{
    if (!m_meter)
        return;
    QString text;
    if (m_meter->GetFirmwareText(text, true))
        host().message(QStringLiteral("Current Firmware Version is: %1").arg(text));
    else
        host().message(QStringLiteral("Unable to get Firmware version from flowmeter"));
    // Only this model is resumed after the query, and that happens whether or not the version was
    // obtained.
    if (m_meter->isModel(ModelCode::M3640))
        m_meter->ResumeMeter();
}

void CPelion32App::showDifferences()
{
    // Asks the meter itself about its link instead of relying on m_connected, which is what
    // isEnabled() goes by.
    if (!m_meter || !m_meter->IsConnected()) {
        host().message(QStringLiteral("You must be connected to a flowmeter first"));
        return;
    }
    if (m_ui)
        m_ui->showDifferences(*m_meter);
}

void CPelion32App::compareFiles()
{
    // Files of the chosen family; a .cfg names none itself.
    if (!m_meter && createMeter() == -1) {
        host().message(kNoMeterType);
        return;
    }
    if (m_ui)
        m_ui->compareFiles(m_meter->modelCode());
}

void CPelion32App::scopeMode()
{
    if (!m_meter || !m_meter->isModel(ModelCode::M3640))
        return;
    if (m_meter->IsConnected()
        && !host().askYesNo(QStringLiteral(
               "The flowmeter parameters will be changed when scope mode is\nentered. You are advised to retrieve and "
               "store the flowmeter\nparameters in case communications or power is lost prior to\nrestoring them. "
               "Consult help for more information.\n\nClick the Yes button to continue.")))
        return;
    openDialog(cmd::ScopeMode);
}

void CPelion32App::setVolume()
{
    if (!m_meter && createMeter() == -1) {
        host().message(kNoMeterType);
        return;
    }
    if (!m_connected)
        m_connected = m_meter->Connect();
    if (m_connected)
        openDialog(cmd::SetVolume);
}

// Returns true when the window may close. The first accepted call does the shutdown and later
// calls return true at once; a refusal by a leave guard or a command under way returns false.
bool CPelion32App::closeRequested()
{
    if (m_closed)
        return true;
    if (!m_closing && !leaveAllowed())
        return false;
    // Catches a close during a command, and also a second close while the save question below is
    // open. While busy the request is kept for endBusy(); when m_closing is set but nothing is
    // busy, it is dropped, so the shutdown already running is not entered twice.
    if (isBusy() || m_closing) {
        m_closePending = isBusy();
        return false;
    }
    m_closing = true;
    {
        // Keeps commands out while the save question is open. The scope ends before the
        // communication object is released.
        BusyScope busy(*this);
        if (m_meter) {
            askToSaveUnsaved();
            m_meter->Disconnect();
            m_meter.reset();
        }
        m_connected = false;
    }
    // Only now, with the meter gone, may the object it points to be released.
    m_commCenter.reset();
    // Written after the save question, since a save there can change the current file.
    SetString(QStringLiteral("Application\\LastCfg"), QStringLiteral("path"), m_currentFile, m_settingsFile);
    m_closed = true;
    return true;
}
