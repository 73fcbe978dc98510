// The controller's commands through the main window's menu items, with real
// parameter files in a fresh start folder and pelion-sim over loopback TCP
// where a meter is needed.
#include "shell_fixture.h"

#include "base/inistore.h"
#include "common/pdf_text.h"
#include "common/sim_process.h"
#include "link/comm_center.h"
#include "meter/c2930mb.h"
#include "meter/c2930p.h"
#include "params/param_print_renderer.h"

#include <QFile>
#include <cmath>
#include <limits>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A binary parameter file of the 2930 family with a recognisable flow scaling.
QString write2930Acd(const QString& path, float flowScaling, float section2Area = -1.0f)
{
    // No connection is opened on this centre, so the meter serves only as an in-memory parameter
    // set to edit and save. It is declared first because the meter is given its address and is
    // destroyed before it.
    CCommCenter center;
    C2930MB meter(&center);
    SystemParams sys{};
    // The whole block is read, one field is changed and the block is written back. Writing the
    // zeroed struct straight away would wipe every other system parameter instead of keeping the
    // values a new meter starts with.
    meter.GetSystemParams(&sys, sizeof sys, false);
    sys.FlowScaling = flowScaling;
    meter.SetSystemParams(&sys, sizeof sys, false);
    // The default of -1 means "leave the section alone". Zero counts as a real area and is
    // written.
    if (section2Area >= 0) {
        SectionParams sec{};
        // Section indexes start at 0, so index 1 is the one the differences list calls "Section
        // 2".
        meter.GetSectionParams(&sec, sizeof sec, 1, false);
        sec.PipeArea = section2Area;
        meter.SetSectionParams(&sec, sizeof sec, 1, false);
    }
    // EXPECT rather than ASSERT, because ASSERT macros need a function returning void. After a
    // failed save the path is still returned, so the test that loads it can report further
    // failures.
    EXPECT_TRUE(meter.SaveBinary(path, 0)) << path.toStdString();
    return path;
}

// Reads the scaling from the meter object in memory. After a transmit, a test has to receive again
// before this value says anything about the simulator. The meter must not be null.
float flowScaling(CMeter* meter)
{
    SystemParams sys{};
    meter->GetSystemParams(&sys, sizeof sys, false);
    return sys.FlowScaling;
}

// Connects the shell's (new) meter of `model` to the simulator.
void connectShell(Shell& s, const SimProcess& sim, int model)
{
    // The model selection is expected only while the shell has no meter. Queuing an answer when no
    // dialog will come up would leave it waiting, and that fails the test at its end. With a meter
    // already present, `model` is ignored.
    if (!s.app->meter())
        s.willChooseModel(model);
    // The connection choice must be queued before the trigger, since the command asks the host for
    // it while it runs.
    s.host.queueConnection(sim.tcpChoice());
    s.trigger(cmd::Connect);
    // A failed ASSERT leaves only this helper and the calling test carries on, so later failures
    // in the same test may just follow from this one.
    ASSERT_TRUE(s.app->connected()) << s.host.messages().join(QStringLiteral(" | ")).toStdString();
}

// Stands in for the real printer by registering itself for its own lifetime. It has to be alive
// when the Print command runs, and only one should exist at a time, because the destructor resets
// the registration to null and not to an earlier printer.
class PdfPrinter : public ParameterPrinter {
public:
    explicit PdfPrinter(QString path) : m_path(std::move(path)) { setParameterPrinter(this); }
    ~PdfPrinter() override { setParameterPrinter(nullptr); }
    bool print(const ParameterSet& set, ModelCode model, const QString& title) override
    {
        return printParametersToPdf(m_path, set, model, title);
    }
private:
    QString m_path;
};


}  // namespace

// The binary file lies outside the start folder, so finding plant.cfg inside it shows that the
// copy goes to the start folder and not next to its source.
TEST(AppCommands, LoadBinaryFileWritesItsTextCopyIntoTheStartFolder)
{
    Shell s;
    const QString elsewhere = testenv::freshDir(QStringLiteral("elsewhere"));
    const QString acd = write2930Acd(elsewhere + QStringLiteral("/plant.acd"), 1.5f);
    // A new shell has no meter, so Load brings up the model selection before it gets to the file.
    // Position 2 in the list is the 2930.
    s.willChooseModel(2);
    s.host.queueOpenFile(acd);
    s.trigger(cmd::Load);
    ASSERT_NE(s.app->meter(), nullptr);
    EXPECT_TRUE(s.host.messages().isEmpty()) << s.host.messages().join('|').toStdString();
    ASSERT_EQ(s.host.fileRequests().size(), 1u);
    EXPECT_EQ(s.host.fileRequests()[0].filter, QStringLiteral("Text Files (*.cfg)|*.cfg|Binary Files (*.acd)|*.acd||"));
    EXPECT_EQ(s.host.fileRequests()[0].initialPath, s.start);
    // The text copy becomes the current file, not the binary that was chosen: elsewhere/plant.acd
    // turns into plant.cfg in the start folder, and the title takes its base name "plant".
    EXPECT_EQ(s.app->currentFile(), s.start + QStringLiteral("/plant.cfg"));
    EXPECT_TRUE(QFileInfo::exists(s.start + QStringLiteral("/plant.cfg")));
    EXPECT_EQ(s.frame->windowTitle(), QStringLiteral("Pelion 2930 Flowmeter Interface - plant"));
    EXPECT_FLOAT_EQ(flowScaling(s.app->meter()), 1.5f);
    EXPECT_TRUE(s.app->meter()->parametersValid());

    // The copy reads back as the same set.
    s.host.queueOpenFile(s.start + QStringLiteral("/plant.cfg"));
    // No model answer is queued this time, because the meter from the first load is still there.
    s.trigger(cmd::Load);
    EXPECT_FLOAT_EQ(flowScaling(s.app->meter()), 1.5f);
    EXPECT_EQ(s.frame->windowTitle(), QStringLiteral("Pelion 2930 Flowmeter Interface - plant"));
}

TEST(AppCommands, LoadRefusesTextThatIsNotAParameterFile)
{
    Shell s;
    // A good file is loaded first so the meter holds 2.5, a value set on purpose. If the refused
    // file had any effect on the parameters, the last check would show it.
    const QString acd = write2930Acd(testenv::freshDir(QStringLiteral("good")) + QStringLiteral("/good.acd"), 2.5f);
    s.willChooseModel(2);
    s.host.queueOpenFile(acd);
    s.trigger(cmd::Load);
    ASSERT_FLOAT_EQ(flowScaling(s.app->meter()), 2.5f);
    const QString bad = s.start + QStringLiteral("/random.cfg");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The explicit length carries the zero bytes into the file. Without it, QByteArray would stop
    // at the first zero.
    f.write(QByteArray("\x01\x9c\xffnot an ini at all\0\0\x7f", 22));
    // Closing flushes the bytes to disk before the command opens the same path.
    f.close();
    // Drops what the first load recorded, so the exact comparison below sees only the messages of
    // the refused load.
    s.host.clear();
    s.host.queueOpenFile(bad);
    s.trigger(cmd::Load);
    // Two messages are expected in this order: the reason with the file's path, then the general
    // failure of the command.
    EXPECT_EQ(s.host.messages(), (QStringList{"not a parameter file\n" + bad, "Unable to read flowmeter parameter file"}));
    EXPECT_FLOAT_EQ(flowScaling(s.app->meter()), 2.5f);   // nothing became its default
}

TEST(AppCommands, LoadRefusesOtherNamesAndUnreadableFiles)
{
    Shell s;
    s.willChooseModel(2);
    // The file is never created. The message is about the name, so the refusal does not depend on
    // any content.
    const QString txt = s.start + QStringLiteral("/notes.txt");
    s.host.queueOpenFile(txt);
    s.trigger(cmd::Load);
    EXPECT_EQ(s.host.messages(), QStringList{"Invalid File Name"});
    EXPECT_EQ(s.app->currentFile(), txt);  // the chosen file is current even so
    EXPECT_EQ(s.frame->windowTitle(), QStringLiteral("Pelion Flowmeter Interface"));

    s.host.clear();
    // The upper-case extension passes the name check that stopped notes.txt, so this load fails
    // later, while reading, with a different message.
    const QString bad = s.start + QStringLiteral("/broken.ACD");
    {
        // The inner scope closes the file, and so flushes it, before Load reads it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a parameter file");
    }
    s.host.queueOpenFile(bad);
    s.trigger(cmd::Load);
    ASSERT_FALSE(s.host.messages().isEmpty());
    // Only the last message is compared, since a more specific one may come before it.
    EXPECT_EQ(s.host.messages().last(), QStringLiteral("Unable to read flowmeter parameter file"));
    EXPECT_FALSE(s.app->meter()->parametersValid());

    // Cancel changes nothing.
    s.host.queueOpenFile(std::nullopt);
    s.trigger(cmd::Load);
    EXPECT_EQ(s.app->currentFile(), bad);
}

TEST(AppCommands, SaveAsksBeforeOverwritingAndOffersAnotherName)
{
    Shell s;
    s.willChooseModel(2);
    // Choosing a model creates the meter, which gives Save a parameter set without any file having
    // been loaded.
    s.trigger(cmd::ChangeModel);
    const QString first = s.start + QStringLiteral("/site.cfg");
    const QString second = s.start + QStringLiteral("/site2.cfg");
    {
        QFile f(first);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Marker content: if it is still there after the No answer, the file was not touched.
        f.write("keep me");
    }
    // The two save names are used in turn. site.cfg exists, so the overwrite question comes up, No
    // sends the command back to the file dialog, and site2.cfg is then saved without a question.
    s.host.queueSaveFile(first);
    s.host.answerNo();
    s.host.queueSaveFile(second);
    s.trigger(cmd::Save);
    EXPECT_EQ(s.host.questions(), QStringList{QStringLiteral("File Exists\n%1\n\nDo you wish to overwrite?").arg(first)});
    EXPECT_EQ(s.host.messages(), QStringList{"Parameters successfully Saved"});
    EXPECT_EQ(s.app->currentFile(), second);
    EXPECT_TRUE(QFileInfo::exists(second));
    {
        QFile kept(first);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    }
    EXPECT_EQ(s.frame->windowTitle(), QStringLiteral("Pelion 2930 Flowmeter Interface - site2"));
    EXPECT_EQ(s.host.fileRequests()[0].filter, QStringLiteral("Flowmeter Configuration Files  (*.cfg)|*.cfg||"));
    EXPECT_EQ(s.host.fileRequests()[0].defaultExtension, QStringLiteral("cfg"));

    // Yes overwrites; cancelling the second dialog saves nothing.
    s.host.clear();
    s.host.queueSaveFile(first);
    s.host.answerYes();
    s.trigger(cmd::Save);
    EXPECT_EQ(s.host.messages(), QStringList{"Parameters successfully Saved"});
    QFile replaced(first);
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    const QByteArray content = replaced.readAll();
    EXPECT_NE(content, QByteArray("keep me"));
    // The marker is 7 bytes long, so a size above 100 shows that a real parameter set replaced it
    // and not an empty or cut-off file.
    EXPECT_GT(content.size(), 100);

    s.host.clear();
    s.host.queueSaveFile(second);
    s.host.answerNo();
    s.host.queueSaveFile(std::nullopt);
    s.trigger(cmd::Save);
    EXPECT_TRUE(s.host.messages().isEmpty());
    // The name declined at the overwrite question is the current file, although the cancel that
    // followed kept it from being written again.
    EXPECT_EQ(s.app->currentFile(), second);
}

// The meter starts with the values of a new 2930, so finding 2.0 in the printout shows that the
// chosen file was read before printing.
TEST(AppCommands, PrintReadsAFileFirstAndTitlesThePrintout)
{
    Shell s;
    const QString acd = write2930Acd(testenv::freshDir(QStringLiteral("print")) + QStringLiteral("/weir.acd"), 2.0f);
    s.willChooseModel(2);
    s.trigger(cmd::ChangeModel);
    const QString pdf = testenv::freshDir(QStringLiteral("pdf")) + QStringLiteral("/out.pdf");
    // Registered before the trigger and kept until the end of the test, so the command finds it
    // when it prints.
    PdfPrinter printer(pdf);
    s.host.queueOpenFile(acd);
    s.trigger(cmd::Print);
    // Print offers the binary files first, whereas Load lists the text files first.
    EXPECT_EQ(s.host.fileRequests()[0].filter, QStringLiteral("Binary Files (*.acd)|*.acd|Text Files (*.cfg)|*.cfg||"));
    EXPECT_EQ(s.frame->windowTitle(), QStringLiteral("Pelion 2930 Flowmeter Interface - weir"));
    const QString text = pdfText(pdf, true);
    EXPECT_TRUE(text.contains(QStringLiteral("Pelion 2930 Flowmeter Interface - weir"))) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Flow Scaling = 2.0"))) << text.left(400).toStdString();
}

// Each test gets its own simulator process object. The fixture outlives the test body, so a shell
// declared in the test is destroyed before the simulator it talks to.
class AppWithSim : public testing::Test {
protected:
    void startSim(const QString& model, const QStringList& extra = {})
    {
        // A failed start ends only this helper, not the test that called it.
        ASSERT_TRUE(sim.startTcp(model, extra)) << sim.error().toStdString();
    }
    SimProcess sim;
};

TEST_F(AppWithSim, ConnectedEnablingPerModel)
{
    for (const char* model : {"3640", "2930", "2930+"}) {
        // Every pass runs its own simulator instead of the fixture's, declared before the shell so
        // that the shell goes away first.
        SimProcess one;
        ASSERT_TRUE(one.startTcp(QString::fromLatin1(model))) << one.error().toStdString();
        Shell s;
        // Maps the model name to its position in the selection list: "3640" is 1, "2930" is 2 and
        // "2930+" is 3. The model-specific checks below compare against the same number.
        const int code = QString::fromLatin1(model) == "3640" ? 1 : QString::fromLatin1(model) == "2930" ? 2 : 3;
        SCOPED_TRACE(model);
        connectShell(s, one, code);
        EXPECT_EQ(s.frame->windowTitle(), QStringLiteral("Pelion %1 Flowmeter Interface").arg(QString::fromLatin1(model)));
        EXPECT_FALSE(s.enabled(cmd::Connect));
        for (int id : {cmd::Disconnect, cmd::Receive, cmd::Transmit, cmd::PathVariables, cmd::GraphData,
                       cmd::GetVersion, cmd::SetVolume, cmd::SetClock, cmd::ShowDifferences})
            EXPECT_TRUE(s.enabled(id)) << id;
        EXPECT_EQ(s.enabled(cmd::ScopeMode), code == 1);
        // Saved waveforms are refused for every model while connected. After the disconnect below
        // they become available, but only for the 3640.
        EXPECT_FALSE(s.enabled(cmd::DisplaySavedWaveforms));
        EXPECT_EQ(s.enabled(cmd::TranslateLog), code == 2);
        EXPECT_EQ(s.enabled(cmd::DatalogSetup), code == 1);

        s.trigger(cmd::Disconnect);
        EXPECT_FALSE(s.app->connected());
        // Disconnecting keeps the meter object, so it can still be asked for its state here.
        EXPECT_FALSE(s.app->meter()->IsConnected());
        EXPECT_TRUE(s.enabled(cmd::Connect));
        EXPECT_FALSE(s.enabled(cmd::Receive));
        EXPECT_EQ(s.enabled(cmd::DisplaySavedWaveforms), code == 1);
    }
}

TEST_F(AppWithSim, ReceiveThenDeclineToSaveMarksTheTitle)
{
    startSim(QStringLiteral("2930"));
    Shell s;
    connectShell(s, sim, 2);
    s.host.clear();
    s.host.answerNo();
    s.trigger(cmd::Receive);
    EXPECT_EQ(s.host.questions(), QStringList{"Parameters have been received\n\nWould you like to save them?"});
    // A received set that was not saved shows the full path of Default.cfg in the start folder
    // plus a marker, instead of the usual model and base name.
    EXPECT_EQ(s.frame->windowTitle(), s.start + QStringLiteral("/Default.cfg ** "));
    EXPECT_EQ(s.host.lastStatus(), QStringLiteral("Ready...."));
    EXPECT_TRUE(s.app->meter()->parametersValid());

    // Unsaved parameters are offered at close-down; No closes without saving.
    s.app->meter()->setLastOperationSucceeded(true);
    s.host.answerNo();
    EXPECT_TRUE(s.close());
    // Closing releases the meter, so nothing may use it after this point.
    EXPECT_EQ(s.app->meter(), nullptr);
}

TEST_F(AppWithSim, TransmitWithoutParametersRunsLoadAndCancelSendsNothing)
{
    startSim(QStringLiteral("2930"));
    Shell s;
    connectShell(s, sim, 2);
    s.host.clear();
    s.host.answerYes();                   // erase the current parameters?
    s.host.queueOpenFile(std::nullopt);   // Load cancelled
    s.trigger(cmd::Transmit);
    EXPECT_EQ(s.host.questions(),
              QStringList{"Sending parameters will erase the current parameters.\n\nDo you wish to continue"});
    // One request only: cancelling the file dialog ends the command and does not ask again.
    EXPECT_EQ(s.host.fileRequests().size(), 1u);
    EXPECT_TRUE(s.host.messages().isEmpty());
    EXPECT_FALSE(s.app->meter()->parametersValid());
    EXPECT_EQ(s.host.lastStatus(), QStringLiteral("Ready...."));

    // With a file the set goes to the meter, and a fresh receive brings it back.
    const QString acd = write2930Acd(testenv::freshDir(QStringLiteral("tx")) + QStringLiteral("/tx.acd"), 3.25f);
    s.host.clear();
    // The cancelled load left the parameters invalid, so Transmit goes through Load again, and
    // this time it gets a file.
    s.host.answerYes();
    s.host.queueOpenFile(acd);
    s.trigger(cmd::Transmit);
    EXPECT_FALSE(s.host.messages().contains(QStringLiteral("Parameter upload failed")))
        << s.host.messages().join('|').toStdString();
    s.host.answerNo();
    // The receive replaces the set loaded from the file with what the simulator holds, so the
    // scaling has made the round trip.
    s.trigger(cmd::Receive);
    EXPECT_FLOAT_EQ(flowScaling(s.app->meter()), 3.25f);
}

TEST_F(AppWithSim, TransmitNamesValuesThatAreNoNumberAndAsksFirst)
{
    startSim(QStringLiteral("2930"));
    Shell s;
    connectShell(s, sim, 2);
    // The receive makes the parameters valid, so Transmit sends the current set instead of running
    // Load. It also gives the scaling the simulator starts with, kept in `before`.
    s.host.answerNo();
    s.trigger(cmd::Receive);
    const float before = flowScaling(s.app->meter());
    const QString acd = write2930Acd(testenv::freshDir(QStringLiteral("nan")) + QStringLiteral("/nan.acd"),
                                     std::numeric_limits<float>::quiet_NaN());
    // Loading straight into the meter object bypasses the Load command, so no dialog or message is
    // involved and the set stays ready to send.
    ASSERT_TRUE(s.app->meter()->LoadBinary(acd, 0));
    const QStringList questions{"Sending parameters will erase the current parameters.\n\nDo you wish to continue",
                                "These parameters hold no number:\n[System1] FlowScaling\n\nDo you wish to send them anyway?"};
    // Declining has to come first. Once the set is sent, the simulator holds the NaN and `before`
    // can no longer be compared with it.
    for (bool send : {false, true}) {
        SCOPED_TRACE(send);
        s.host.clear();
        // Answers are taken in order: Yes to erasing the current parameters, then `send` to the
        // question naming the field without a number.
        s.host.answerYes();
        s.host.answer(send);
        s.trigger(cmd::Transmit);
        EXPECT_EQ(s.host.questions(), questions);
        EXPECT_TRUE(s.host.messages().isEmpty()) << s.host.messages().join('|').toStdString();
        // What the meter holds now.
        s.host.answerNo();
        s.trigger(cmd::Receive);
        // NaN never compares equal, not even to itself, so it is tested with isnan. It should come
        // back only in the pass that sent it.
        EXPECT_EQ(std::isnan(flowScaling(s.app->meter())), send);
        if (!send) {
            EXPECT_EQ(flowScaling(s.app->meter()), before);
        }
        // The receive has overwritten the NaN set in the meter object, so it is loaded again for
        // the next pass.
        ASSERT_TRUE(s.app->meter()->LoadBinary(acd, 0));
    }
}

TEST_F(AppWithSim, FirmwareVersionAndDifferences)
{
    startSim(QStringLiteral("2930"));
    Shell s;
    connectShell(s, sim, 2);
    s.host.clear();
    s.trigger(cmd::GetVersion);
    ASSERT_EQ(s.host.messages().size(), 1);
    EXPECT_TRUE(s.host.messages()[0].startsWith(QStringLiteral("Current Firmware Version is: "))) << s.host.messages()[0].toStdString();

    // A file saved from the meter's own set shows no differences (the
    // comparison receives the set first).
    const QString folder = testenv::freshDir(QStringLiteral("delta"));
    const QString same = folder + QStringLiteral("/same.acd");
    s.host.answerNo();
    s.trigger(cmd::Receive);
    s.host.clear();
    // Saved right after a receive, so the file holds the same values the comparison will receive
    // from the simulator.
    ASSERT_TRUE(s.app->meter()->SaveBinary(same, 0));
    QStringList left, right;
    QString caption;
    // Appends the rows of both lists to `left` and `right`, which must therefore be cleared before
    // the lambda is used again. The final click closes the dialog and lets the command return.
    auto readDelta = [&](QDialog* d) {
        for (int i = 0; i < gui::child<QListWidget>(d, "localList")->count(); ++i)
            left << gui::child<QListWidget>(d, "localList")->item(i)->text();
        for (int i = 0; i < gui::child<QListWidget>(d, "meterList")->count(); ++i)
            right << gui::child<QListWidget>(d, "meterList")->item(i)->text();
        caption = gui::child<QLabel>(d, "localCaption")->text();
        gui::child<QPushButton>(d, "okButton")->click();
    };
    s.host.queueOpenFile(same);
    // Must be set up before the trigger, which does not return until the dialog has been closed.
    gui::onNextModal(readDelta);
    s.trigger(cmd::ShowDifferences);
    EXPECT_EQ(s.host.messages(), QStringList{"No Differences found"});
    EXPECT_TRUE(left.isEmpty());
    EXPECT_EQ(caption, QStringLiteral("same"));

    // One changed field gives one line on each side.
    CCommCenter center;
    // A second, unconnected meter serves as an editor for the file, so the shell's own set stays
    // as it was received.
    C2930MB edited(&center);
    ASSERT_TRUE(edited.LoadBinary(same, 0));
    SectionParams sec{};
    edited.GetSectionParams(&sec, sizeof sec, 1, false);
    // The original area is kept because the meter's side of the comparison should still show it.
    const float meterArea = sec.PipeArea;
    sec.PipeArea = 2.5f;
    edited.SetSectionParams(&sec, sizeof sec, 1, false);
    const QString changed = folder + QStringLiteral("/changed.acd");
    ASSERT_TRUE(edited.SaveBinary(changed, 0));
    s.host.clear();
    left.clear();
    right.clear();
    s.host.queueOpenFile(changed);
    gui::onNextModal(readDelta);
    s.trigger(cmd::ShowDifferences);
    EXPECT_TRUE(s.host.messages().isEmpty());
    // The file is on the left and the meter on the right, both with six decimals: index 1 and 2.5
    // give "Section 2.PipeArea 2.500000".
    EXPECT_EQ(left, QStringList{"Section 2.PipeArea 2.500000"});
    EXPECT_EQ(right, QStringList{QStringLiteral("Section 2.PipeArea %1").arg(double(meterArea), 0, 'f', 6)});

    // No file: the comparison cannot be performed and the dialog never shows.
    s.host.clear();
    s.host.queueOpenFile(std::nullopt);
    s.trigger(cmd::ShowDifferences);
    EXPECT_EQ(s.host.messages(), QStringList{"Unable to load parameter file\n\nComparison cannot be performed"});
}

TEST_F(AppWithSim, BusyTransferRefusesCommandsAndHoldsTheClose)
{
    // Every reply is late, so the receive runs while events are dispatched.
    startSim(QStringLiteral("2930"), {QStringLiteral("--faults"), QStringLiteral("delay=120%100")});
    Shell s;
    connectShell(s, sim, 2);
    s.host.clear();
    // Each flag starts at the opposite of what is expected, so the test also fails if the timer
    // never fires during the receive.
    bool disconnectRan = true, changeRan = true, enabledDuring = true, visibleAfterClose = false;
    // Started before the receive, because the trigger below blocks until the transfer is over. The
    // frame is the timer's context object, so the callback cannot run once the frame is gone.
    QTimer::singleShot(200, s.frame.get(), [&] {
        enabledDuring = s.enabled(cmd::Disconnect) || s.enabled(cmd::ChangeModel);
        // Calling run directly goes past the disabled menu items and shows that the controller
        // itself refuses the commands.
        disconnectRan = s.app->run(cmd::Disconnect);
        changeRan = s.app->run(cmd::ChangeModel);
        s.frame->close();
        visibleAfterClose = s.frame->isVisible();
    });
    s.host.answerNo();  // don't save the received set
    s.trigger(cmd::Receive);
    EXPECT_FALSE(enabledDuring);
    EXPECT_FALSE(disconnectRan);
    EXPECT_FALSE(changeRan);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_TRUE(s.host.messages().isEmpty()) << s.host.messages().join('|').toStdString();
    // The held close ran once the receive had ended.
    EXPECT_FALSE(s.frame->isVisible());
    EXPECT_EQ(s.app->meter(), nullptr);
    EXPECT_TRUE(s.app->closing());
}

TEST_F(AppWithSim, FailedTransfersAreReportedAndLeaveTheMeterAsItWas)
{
    startSim(QStringLiteral("2930"));
    Shell s;
    connectShell(s, sim, 2);
    // The shell gets no notice of this, so its commands stay enabled and fail only when they try
    // to talk to the meter.
    sim.stop();  // the meter goes away while the window thinks it is connected
    s.host.clear();
    s.trigger(cmd::Receive);
    ASSERT_FALSE(s.host.messages().isEmpty());
    EXPECT_EQ(s.host.messages().last(), QStringLiteral("Parameter download failed"));
    EXPECT_FALSE(s.app->meter()->parametersValid());
    EXPECT_EQ(s.frame->windowTitle(), QStringLiteral("Pelion 2930 Flowmeter Interface"));
    EXPECT_EQ(s.host.lastStatus(), QStringLiteral("Ready...."));

    const QString acd = write2930Acd(testenv::freshDir(QStringLiteral("fail")) + QStringLiteral("/f.acd"), 1.25f);
    s.host.clear();
    s.host.answerYes();
    s.host.queueOpenFile(acd);
    s.trigger(cmd::Transmit);
    ASSERT_FALSE(s.host.messages().isEmpty());
    EXPECT_EQ(s.host.messages().last(), QStringLiteral("Parameter upload failed"));
    // The set loaded for the transmit stays in the meter object even though the upload failed.
    EXPECT_FLOAT_EQ(flowScaling(s.app->meter()), 1.25f);

    s.host.clear();
    s.trigger(cmd::GetVersion);
    ASSERT_FALSE(s.host.messages().isEmpty());
    // The firmware was read while connecting; a fresh read is asked for.
    EXPECT_TRUE(s.host.messages().last() == QStringLiteral("Unable to get Firmware version from flowmeter")
                || s.host.messages().last().startsWith(QStringLiteral("Current Firmware Version is: ")))
        << s.host.messages().last().toStdString();
}

TEST_F(AppWithSim, The3640AsksBeforeScopeModeAndOpensItsDialogs)
{
    startSim(QStringLiteral("3640"));
    Shell s;
    connectShell(s, sim, 1);
    EXPECT_EQ(s.frame->windowTitle(), QStringLiteral("Pelion 3640 Flowmeter Interface"));
    s.host.clear();
    s.trigger(cmd::GetVersion);
    ASSERT_EQ(s.host.messages().size(), 1);
    EXPECT_TRUE(s.host.messages()[0].startsWith(QStringLiteral("Current Firmware Version is: ")))
        << s.host.messages()[0].toStdString();

    CMeter* opened = nullptr;
    int scopeRuns = 0;
    // A counting callback replaces the real dialog. It also keeps the address of the meter it is
    // given, to check that this is the shell's own.
    s.app->setCommandDialog(cmd::ScopeMode, [&](CMeter& m) { opened = &m; ++scopeRuns; });
    s.host.clear();
    s.host.answerNo();
    s.trigger(cmd::ScopeMode);
    ASSERT_EQ(s.host.questions().size(), 1);
    EXPECT_TRUE(s.host.questions()[0].startsWith(QStringLiteral("The flowmeter parameters will be changed when scope mode is\nentered.")));
    EXPECT_EQ(scopeRuns, 0);
    // The same command again, this time with Yes: the callback runs only after the question is
    // accepted.
    s.host.answerYes();
    s.trigger(cmd::ScopeMode);
    EXPECT_EQ(scopeRuns, 1);
    EXPECT_EQ(opened, s.app->meter());

    // A dialog that is not part of this build says so.
    s.host.clear();
    // No dialog was registered for this command, so the enabled menu item leads to the message.
    s.trigger(cmd::PathVariables);
    EXPECT_EQ(s.host.messages(), QStringList{"This function is not available in this build of Pelion32."});
}

TEST_F(AppWithSim, DspCommandsOfTheExtendedMenu)
{
    startSim(QStringLiteral("2930+"));
    const QString start = testenv::freshDir(QStringLiteral("dsp"));
    // The setting has to be in the file before the shell is built, because the constructor creates
    // the controller and the window at once. The shell is then given the same folder.
    SetInteger(QStringLiteral("Application\\Menu"), QStringLiteral("flg"), 1, start + QStringLiteral("/Pelion32.set"));
    Shell s(start);
    // The extended menu does not make the command available by itself; a connection is needed too.
    EXPECT_FALSE(s.enabled(cmd::StopDsp));
    connectShell(s, sim, 3);
    s.host.clear();
    s.trigger(cmd::StopDsp);
    EXPECT_EQ(s.host.lastStatus(), QStringLiteral("DSP stop command confirmed"));
    s.trigger(cmd::StartDsp);
    EXPECT_EQ(s.host.lastStatus(), QStringLiteral("DSP start command confirmed"));
    sim.stop();
    s.host.clear();
    s.trigger(cmd::StopDsp);
    // With the simulator gone the outcome shows in the status line again, this time as not
    // confirmed.
    EXPECT_EQ(s.host.lastStatus(), QStringLiteral("DSP stop command not confirmed"));
}

TEST_F(AppWithSim, SetVolumeOpensItsDialogAndExitSavesUnsavedParameters)
{
    startSim(QStringLiteral("2930"));
    Shell s;
    int volumeRuns = 0;
    s.app->setCommandDialog(cmd::SetVolume, [&](CMeter& m) {
        EXPECT_TRUE(m.IsConnected());
        ++volumeRuns;
    });
    // Enabled only when connected, as its menu item is.
    EXPECT_FALSE(s.app->run(cmd::SetVolume));
    // The refused run returned false and must not have reached the callback either.
    EXPECT_EQ(volumeRuns, 0);
    connectShell(s, sim, 2);
    s.trigger(cmd::SetVolume);
    EXPECT_EQ(volumeRuns, 1);

    // No leaves the received set unsaved, which is what makes Exit ask its question later.
    s.host.answerNo();
    s.trigger(cmd::Receive);
    ASSERT_TRUE(s.app->meter()->parametersValid());
    s.app->meter()->setLastOperationSucceeded(true);

    // Exit: the unsaved question, Save, then the window closes and the last file is kept.
    const QString saved = s.start + QStringLiteral("/at-exit.cfg");
    s.host.clear();
    s.host.answerYes();
    s.host.queueSaveFile(saved);
    s.trigger(cmd::Exit);
    EXPECT_FALSE(s.frame->isVisible());
    EXPECT_EQ(s.host.questions(), QStringList{"The parameters have not been saved\nWould you like to save them now?"});
    EXPECT_EQ(s.host.messages(), QStringList{"Parameters successfully Saved"});
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(s.app->meter(), nullptr);
    // Read back from the settings file after the close, with an empty default, so a missing entry
    // cannot match the saved path.
    EXPECT_EQ(GetString(QStringLiteral("Application\\LastCfg"), QStringLiteral("path"), QString(), s.settings()), saved);
}

TEST_F(AppWithSim, A2930PlusComparesOnlyWith2930Files)
{
    startSim(QStringLiteral("2930+"));
    Shell s;
    connectShell(s, sim, 3);
    const QString folder = testenv::freshDir(QStringLiteral("plusdelta"));
    CCommCenter center;
    C2930P plusFile(&center);
    const QString plusPath = folder + QStringLiteral("/plus.acd");
    // The plus model's own format is written from an unconnected meter, so the file itself is
    // sound and only its model makes the comparison refuse it.
    ASSERT_TRUE(plusFile.SaveBinary(plusPath, 0));
    s.host.clear();
    s.host.queueOpenFile(plusPath);
    s.trigger(cmd::ShowDifferences);
    ASSERT_FALSE(s.host.messages().isEmpty());
    EXPECT_EQ(s.host.messages().last(), QStringLiteral("Unable to load parameter file\n\nComparison cannot be performed"));

    // A 2930 file is compared (the meter's set is received first).
    const QString plain = write2930Acd(folder + QStringLiteral("/plain.acd"), 7.5f);
    QStringList left;
    s.host.clear();
    s.host.queueOpenFile(plain);
    gui::onNextModal([&](QDialog* d) {
        auto* list = gui::child<QListWidget>(d, "localList");
        for (int i = 0; i < list->count(); ++i)
            left << list->item(i)->text();
        gui::child<QPushButton>(d, "okButton")->click();
    });
    s.trigger(cmd::ShowDifferences);
    EXPECT_TRUE(s.app->meter()->parametersValid());
    // Only this row is looked for, since a new 2930 set may differ from the simulator's in other
    // fields too. The scaling of 7.5 is listed with six decimals.
    EXPECT_TRUE(left.contains(QStringLiteral("System.FlowScale 7.500000"))) << left.join('|').toStdString();
}
