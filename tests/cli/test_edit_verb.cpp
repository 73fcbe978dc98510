// pelion edit, run as the real program on real files: changed labels, the
// dialogs' refusals, the exit codes, --list.
#include "params/binary_param_file.h"
#include "params/param_compare.h"
#include "params/param_file.h"
#include "params/text_param_file.h"

#include "common/program_run.h"
#include "common/scripted_host.h"
#include "common/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Each test builds a parameter file with the library, runs pelion edit on it and reads the result
// back, either through the library or byte for byte. The exit codes keep two kinds of failure
// apart: 2 for a command line that is wrong in itself, 1 for a sound one whose file or value is
// refused. This helper returns nothing for a file it cannot open, so two missing files would
// compare equal; check the exit code or the file first.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads both files as the same model and returns the labels that differ, in the order the
// comparison yields them. An unreadable file fails the test and gives an empty list, which alone
// would look like no difference.
QStringList diffLabels(const QString& a, const QString& b, ModelCode model)
{
    QString error;
    const auto x = readParameterFile(a, model, error);
    const auto y = readParameterFile(b, model, error);
    EXPECT_TRUE(x && y) << error.toStdString();
    QStringList labels;
    if (x && y)
        for (const ParamDifference& d : compareParameters(x->set, y->set))
            labels << d.label;
    return labels;
}

}  // namespace

TEST(EditVerb, ChangesOnlyTheLabelsGivenThroughTheDialogsConversions)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();
    const QString in = dir + "/plant.cfg";
    ASSERT_TRUE(writeTextFile(ParameterSet(Family::F2930), ModelCode::M2930, in));
    const ProgramRun r = runPelion({"edit", in, "--model", "2930", "-o", dir + "/out.cfg", "--set",
                                    "Section 1.PipeArea=2.75", "--set", "Path 3.XducerFrequ=1000000", "--set",
                                    "System.SysClock=5 MHz", "--set", "Relay 4.Type=Flow Over Max"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    // The list is in the comparison's order, System first, not in the order of the --set options.
    // Comparing the whole list also proves that no other label moved.
    EXPECT_EQ(diffLabels(in, dir + "/out.cfg", ModelCode::M2930),
              (QStringList{"System.SysClock", "Section 1.PipeArea", "Path 3.XducerFrequ", "Relay 4.Type"}));
    QString error;
    const auto out = readParameterFile(dir + "/out.cfg", ModelCode::M2930, error);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->set.system().SysClock, 5.0f);   // the 2930 keeps MHz
    // Labels count from 1 and records from 0, so Section 1 is record 0 and Relay 4 is record 3.
    // Both 2.75 and 5 are exact in a float, so plain equality is sound.
    EXPECT_EQ(out->set.record<SectionParams>(0).PipeArea, 2.75f);
    EXPECT_EQ(out->set.record<RelayParams>(3).Type, 1);

    // No change at all writes the file the program would write.
    const ProgramRun same = runPelion({"edit", in, "--model", "2930", "-o", dir + "/same.cfg", "--set",
                                       "Section 1.PipeArea=3.1416"});
    ASSERT_EQ(same.exitCode, 0) << same.err.toStdString();
    // 3.1416 is the value the file already holds, so setting it must reproduce the input byte for
    // byte, including the way numbers are written.
    EXPECT_EQ(readAll(dir + "/same.cfg"), readAll(in));
}

TEST(EditVerb, BinaryFilesBringTheirModel)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();
    const QString in = dir + "/m.acd";
    ASSERT_TRUE(saveBinary(ParameterSet(Family::F3640), ModelCode::M3640, in));
    // No --model is given: the binary file carries its own, and the output must keep it.
    ProgramRun r = runPelion({"edit", in, "-o", dir + "/out.acd", "--set", "LevelInput 2.MinmAInput=3.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(binaryFileModel(dir + "/out.acd"), 1);
    EXPECT_EQ(diffLabels(in, dir + "/out.acd", ModelCode::M3640), QStringList{"LevelInput 2.MinmAInput"});
    // A --model that contradicts the file is refused with 1, not 2, because it shows only once the
    // file has been read. The new output name keeps the successful run's file from hiding a
    // wrongly written one.
    r = runPelion({"edit", in, "--model", "2930", "-o", dir + "/x.acd", "--set", "LevelInput 2.MinmAInput=3.5"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Parameter file is not for this model type")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir + "/x.acd"));
}

TEST(EditVerb, ARefusedValuePrintsTheDialogsMessageAndWritesNothing)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();
    const QString in = dir + "/plant.cfg";
    const QString out = dir + "/out.cfg";
    ASSERT_TRUE(writeTextFile(ParameterSet(Family::F3640), ModelCode::M3640, in));
    ASSERT_TRUE(writeTextFile(ParameterSet(Family::F3640), ModelCode::M3640, out));
    // Cut to 10 bytes, the old output differs from any complete file the program could write, so
    // even a rewrite with unchanged values would show.
    QFile::resize(out, 10);   // an older output that must stay as it is
    const QByteArray before = readAll(out);
    struct Case {
        const char* set;
        const char* message;
    };
    // Zero is refused for a different reason each time: a limit that must be positive, a divisor
    // or factor that may be negative but not 0, and a count just below its range of 1 to 16.
    const Case cases[] = {
        {"Path 2.MaxPathVelocity=0", "Maximum Velocity or Maximum velocity change settings\nthe current values will "
                                     "produce unexpected results\n\nValues greater than zero are expected"},
        {"System.FlowScale=0", "The scale factor must be a number other than 0"},
        {"System.NumberOfAccums=0", "System.NumberOfAccums must be a whole number from 1 to 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // The first --set is fine: a later refusal still writes nothing.
        const ProgramRun r = runPelion({"edit", in, "--model", "3640", "-o", out, "--set", "Section 1.PipeArea=5",
                                        "--set", c.set});
        EXPECT_EQ(r.exitCode, 1);
        // Only containment is checked, so the program may print more around the dialog's text.
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
        EXPECT_EQ(readAll(out), before);
    }
}

TEST(EditVerb, UsageErrors)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();
    const QString in = dir + "/plant.cfg";
    ASSERT_TRUE(writeTextFile(ParameterSet(Family::F2930), ModelCode::M2930, in));
    const QString out = dir + "/o.cfg";
    // Each command line has a single defect and is otherwise complete, so an exit code of 2 can be
    // put down to that defect. The o.txt case is refused for the output's extension.
    const QStringList cases[] = {
        {"edit", in, "--model", "2930", "--set", "Section 1.PipeArea=2"},          // no -o
        {"edit", in, "--model", "2930", "-o", out},                                  // nothing to set
        {"edit", in, "-o", out, "--set", "Section 1.PipeArea=2"},                    // .cfg without --model
        {"edit", in, "--model", "2930", "-o", out, "--set", "Section 1.PipeArea"},   // no "="
        {"edit", in, "--model", "2930", "-o", out, "--set", "Section 9.PipeArea=2"}, // no such label
        {"edit", in, "--model", "2930", "-o", dir + "/o.txt", "--set", "Section 1.PipeArea=2"},
        {"edit", "--model", "2930", "-o", out, "--set", "Section 1.PipeArea=2"},     // no input
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ProgramRun r = runPelion(args);
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
    // The same command in correct form, but with an input that does not exist: a failure of the
    // run, hence 1.
    const ProgramRun missing = runPelion({"edit", dir + "/none.cfg", "--model", "2930", "-o", out, "--set", "Section 1.PipeArea=2"});
    EXPECT_EQ(missing.exitCode, 1);
}

TEST(EditVerb, ListPrintsEveryEditableLabelWithItsValue)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();
    const QString in = dir + "/plus.cfg";
    ParameterSet set(Family::F2930);
    // This is a copy; the new area reaches the set only through put(). Index 1 is the section
    // labelled Section 2.
    SectionParams s = set.record<SectionParams>(1);
    s.PipeArea = 12.5f;
    set.put(1, s);
    ASSERT_TRUE(writeTextFile(set, ModelCode::M2930Plus, in));
    const ProgramRun r = runPelion({"edit", in, "--model", "2930+", "--list"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // Label and value are separated by a tab. Floats have six decimals, so 12.5 prints as
    // 12.500000, whole numbers print bare and choices print as their text.
    EXPECT_TRUE(lines.contains("Section 2.PipeArea\t12.500000"));
    EXPECT_TRUE(lines.contains("System.RepTime\t1"));
    EXPECT_TRUE(lines.contains("Path 1.Transducer\tUnknown"));
    EXPECT_TRUE(lines.contains("Plus.DatalogOn\t1"));
    // Every label the comparison prints for the family, except the lists the 2930 family does not offer.
    for (const ComparedField& f : comparedFields(Family::F2930)) {
        // These two labels must be absent, not merely optional: the comparison below fails both
        // when an offered label is missing and when one of these is listed.
        const bool offered = f.label != "System.AnalogOutScale" && f.label != "System.DataToSerial";
        bool found = false;
        // The tab is part of the prefix, so a longer label that begins with the same characters
        // does not count as a match.
        for (const QString& line : lines)
            found = found || line.startsWith(f.label + '\t');
        EXPECT_EQ(found, offered) << f.label.toStdString();
    }
}
