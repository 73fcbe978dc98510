// The editing dialogs end to end, for each family against pelion-sim over
// loopback TCP: receive, open the system dialog, change one field in each
// sub-dialog and send it, receive again. `pelion diff` then lists exactly the
// changed labels, and `pelion edit` makes the same change to the first file
// byte for byte.
#include "dialog_test_helpers.h"

#include "common/program_run.h"
#include "dialogs/sys_par_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <gtest/gtest.h>

using namespace dlgtest;

namespace {

// Runs the same edits through the dialogs and through the command line and expects identical
// files. The test saves the simulator's parameters, changes and sends fields in nested modal
// dialogs, then receives and saves them again. A diff of the two files must name the expected
// labels, and applying the edits to the first file must reproduce the second byte for byte. Every
// modal handler is registered just before the click that opens its dialog, since that click
// returns only when the dialog closes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The name serves twice: it selects the simulator's model and is passed to the command line as
// --model.
struct Case {
    ModelCode model;
    const char* name;
};

// GoogleTest finds this overload through the argument's namespace and prints the name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DialogsSim : public testing::TestWithParam<Case> {};

}  // namespace

TEST_P(DialogsSim, OneFieldOfEachDialogSentMatchesPelionEdit)
{
    const Case f = GetParam();
    ScriptedHost host;
    Meter m(f.model);
    SimProcess sim;
    ASSERT_TRUE(connectToSim(m, sim, host, QString::fromLatin1(f.name)));
    const QString before = m.start + "/before.cfg";
    const QString after = m.start + "/after.cfg";
    ASSERT_TRUE(m->ReceiveAll());
    m->ResumeMeter();
    ASSERT_TRUE(m->WriteTextFile(before));
    // Kept from before the edits, because the command line needs an absolute number while the
    // dialog is stepped by its arrow. With 2 accumulators at the start, the arrow sends 3 and the
    // edit below sets 2 + 1 = 3.
    const int accums = m.sys().NumAccum;
    // True for both the 2930 and the 2930+; these two have the identity step.
    const bool family2930 = f.model != ModelCode::M3640;

    CSysPar sys(m.get());
    ASSERT_TRUE(sys.opened());
    EXPECT_TRUE(shown(&sys, "sendButton"));
    click(&sys, "compound");
    arrow(&sys, "numAccum", true);
    click(&sys, "sendButton");

    gui::onNextModal([&](QDialog* sect) {
        EXPECT_EQ(sect->windowTitle(), QStringLiteral("Section 1 Parameters"));
        type(sect, "pipeArea", "2.5");
        click(sect, "sendButton");
        // Registered from inside the section handler, because the section dialog must already be
        // open to be the parent of this one.
        gui::onNextModal([](QDialog* path) {
            EXPECT_EQ(path->windowTitle(), QStringLiteral("Flowmeter Path One"));
            type(path, "pathLength", "12.5");
            click(path, "sendButton");
            click(path, "okButton");
        }, sect);
        click(sect, "pathConfigure");
        gui::onNextModal([](QDialog* level) {
            EXPECT_EQ(level->windowTitle(), QStringLiteral("Channel One Level Parameters"));
            type(level, "minimummA", "4.25");
            click(level, "sendButton");
            click(level, "okButton");
        }, sect);
        click(sect, "levelConfigure");   // open channel since the system dialog stored "Compound"
        click(sect, "okButton");
    }, &sys);
    click(&sys, "sectionButton");

    gui::onNextModal([](QDialog* out) {
        type(out, "output4mA", "5");
        click(out, "sendButton");
        click(out, "okButton");
    }, &sys);
    click(&sys, "outputsButton");

    gui::onNextModal([](QDialog* relay) {
        choose(relay, "relayFunction", 1);   // "Flow Over Max" uses the threshold
        type(relay, "threshold", "12");
        click(relay, "sendButton");
        click(relay, "okButton");
    }, &sys);
    click(&sys, "relaysButton");

    if (family2930) {
        gui::onNextModal([&](QDialog* identity) {
            type(identity, "slaveId", "4");
            // The answer is queued before the click, as the question is asked while the click is
            // being handled.
            host.answerYes();
            click(identity, "setButton");
            if (f.model == ModelCode::M2930Plus) {
                gui::onNextModal([](QDialog* plus) {
                    click(plus, "datalogOn");
                    click(plus, "setButton");
                    click(plus, "cancelButton");
                }, identity);
                click(identity, "plusButton");
            }
            click(identity, "cancelButton");
        }, &sys);
        click(&sys, "moreButton");
    }
    click(&sys, "cancelButton");
    // Any message box during the edits, such as a refused value or a failed send, would show up
    // here.
    EXPECT_TRUE(host.messages().isEmpty()) << host.messages().join(" | ").toStdString();

    ASSERT_TRUE(m->ReceiveAll());
    m->ResumeMeter();
    ASSERT_TRUE(m->WriteTextFile(after));

    const QString model = QString::fromLatin1(f.name);
    const ProgramRun diff = runPelion({"diff", before, after, "--model", model});
    // Exit code 1 is how the diff reports that the files differ.
    EXPECT_EQ(diff.exitCode, 1) << diff.err.toStdString();
    QStringList labels;
    for (const QString& line : diff.out.split('\n', Qt::SkipEmptyParts))
        labels << line.section('\t', 0, 0);
    // The comparison depends on order, and the order is that of the diff output, not of the
    // clicks: the accumulator count precedes the compound setting although it was changed second.
    // The same eight labels are expected for each model. The slave id and datalog changes of the
    // 2930 models are not among them and are covered by the byte comparison at the end.
    EXPECT_EQ(labels, (QStringList{"System.NumberOfAccums", "System.PipeCompound", "Section 1.PipeArea",
                                   "Path 1.Length", "LevelInput 1.MinmAInput", "AnalogOutput 1.4maOutput",
                                   "Relay 1.Threshold", "Relay 1.Type"}))
        << diff.out.toStdString();

    QStringList edit{"edit", before, "--model", model, "-o", m.start + "/edited.cfg",
                     "--set", "System.PipeCompound=Compound",
                     "--set", QStringLiteral("System.NumberOfAccums=%1").arg(accums + 1),
                     "--set", "Section 1.PipeArea=2.5",
                     "--set", "Path 1.Length=12.5",
                     "--set", "LevelInput 1.MinmAInput=4.25",
                     "--set", "AnalogOutput 1.4maOutput=5",
                     "--set", "Relay 1.Threshold=12",
                     "--set", "Relay 1.Type=Flow Over Max"};
    if (family2930)
        edit << "--set" << "Identity.SlaveID=4";
    // The dialog clicked "datalogOn" once, which switches it; the value 0 here means that it was
    // on in the received set.
    if (f.model == ModelCode::M2930Plus)
        edit << "--set" << "Plus.DatalogOn=0";
    const ProgramRun edited = runPelion(edit);
    ASSERT_EQ(edited.exitCode, 0) << edited.err.toStdString();
    EXPECT_EQ(readAll(m.start + "/edited.cfg"), readAll(after));
}

INSTANTIATE_TEST_SUITE_P(Families, DialogsSim,
                         testing::Values(Case{ModelCode::M3640, "3640"}, Case{ModelCode::M2930, "2930"},
                                         Case{ModelCode::M2930Plus, "2930+"}),
                         [](const testing::TestParamInfo<Case>& p) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "2930+" cannot be used as it stands.
                             return p.param.model == ModelCode::M3640 ? std::string("M3640")
                                    : p.param.model == ModelCode::M2930 ? std::string("M2930")
                                                                        : std::string("M2930Plus");
                         });
