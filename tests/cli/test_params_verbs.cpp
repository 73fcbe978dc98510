// pelion convert, show and diff, run as the real program on real files.
#include "params/binary_param_file.h"
#include "params/param_print_renderer.h"
#include "params/text_param_file.h"

#include "common/pdf_text.h"
#include "common/scripted_host.h"
#include "common/program_run.h"
#include "common/test_env.h"
#include "common/read_all.h"

#include <gtest/gtest.h>
#include <QFile>

namespace {

ProgramRun pelion(const QStringList& args) { return runPelion(args); }

// The last branch takes M2930Plus and every other value, so a model added to kModels also needs
// its own case here or it is passed as "2930+". The show test puts the same text into the title it
// expects.
QString modelArg(ModelCode m)
{
    return m == ModelCode::M3640 ? "3640" : m == ModelCode::M2930 ? "2930" : "2930+";
}


const ModelCode kModels[] = {ModelCode::M3640, ModelCode::M2930, ModelCode::M2930Plus};

} // namespace

TEST(ParamsVerbs, ConvertRoundTrips)
{
    ScriptedHost host;
    for (ModelCode model : kModels) {
        SCOPED_TRACE(int(model));
        const QString dir = testenv::freshDir();
        // A text file is the starting point because it does not name its model, which is why the
        // first convert needs --model while the second, reading the .acd, does not.
        ASSERT_TRUE(writeTextFile(ParameterSet::forModel(model), model, dir + "/a.cfg"));

        ProgramRun r = pelion({"convert", dir + "/a.cfg", dir + "/a.acd", "--model", modelArg(model)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(binaryFileModel(dir + "/a.acd"), int32_t(model));
        r = pelion({"convert", dir + "/a.acd", dir + "/b.CFG"});   // the model comes from the file
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The text must come back byte for byte, so the .acd in between may lose nothing that the
        // .cfg holds. The upper-case .CFG output shows that the extension is recognised in either
        // case.
        EXPECT_EQ(readAll(dir + "/a.cfg"), readAll(dir + "/b.CFG"));
        r = pelion({"convert", dir + "/a.acd", dir + "/c.acd", "--model", modelArg(model)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(readAll(dir + "/a.acd"), readAll(dir + "/c.acd"));
        // By now r holds the .acd to .acd run, so silence on stdout is checked for that run only.
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(ParamsVerbs, ConvertRefusesWhatItCannotDo)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();
    // This file is marked as a 2930, which lets the case that passes --model 2930+ reach the model
    // mismatch. No x.acd is ever written, so the case that reads it fails on opening.
    ASSERT_TRUE(saveBinary(ParameterSet(Family::F2930), ModelCode::M2930, dir + "/m2930.acd"));
    ASSERT_TRUE(writeTextFile(ParameterSet(Family::F2930), ModelCode::M2930, dir + "/x.cfg"));

    // In these cases code 2 goes with a command line that is incomplete or wrong, and code 1 with
    // a file that cannot be read, written or matched to the model. The said text need only occur
    // somewhere in stderr.
    struct Case { QStringList args; int code; const char* said; };
    const Case cases[] = {
        {{"convert", dir + "/x.cfg", dir + "/y.acd"}, 2, "needs --model"},
        {{"convert", dir + "/x.cfg", dir + "/y.txt", "--model", "2930"}, 2, "neither a .cfg nor an .acd"},
        {{"convert", dir + "/x.cfg", "--model", "2930"}, 2, "an input and an output"},
        {{"convert", dir + "/x.cfg", dir + "/y.acd", "--model", "2931"}, 2, "unknown model"},
        {{"convert", dir + "/m2930.acd", dir + "/y.cfg", "--model", "2930+"}, 1, "Parameter file is not for this model type"},
        {{"convert", dir + "/x.cfg", dir + "/y.cfg"}, 2, "needs --model"},
        {{"convert", dir + "/x.acd", dir + "/y.cfg"}, 1, "Error code 2 encountered opening file"},
        {{"convert", dir + "/none.cfg", dir + "/y.acd", "--model", "3640"}, 1, "Unable to read flowmeter parameter file"},
        {{"convert", dir + "/x.cfg", dir + "/no/such/y.cfg", "--model", "2930"}, 1, "Parameters not Saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun r = pelion(c.args);
        EXPECT_EQ(r.exitCode, c.code);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.said))) << r.err.toStdString();
    }
    // All cases share one folder, so these checks at the end cover every refused run that named
    // y.cfg or y.acd there. They fail if any of them left an output behind.
    EXPECT_FALSE(QFile::exists(dir + "/y.cfg"));
    EXPECT_FALSE(QFile::exists(dir + "/y.acd"));
}

TEST(ParamsVerbs, ShowPrintsThePrintoutAndItsPdfSaysTheSame)
{
    ScriptedHost host;
    for (ModelCode model : kModels) {
        SCOPED_TRACE(int(model));
        const QString dir = testenv::freshDir();
        ParameterSet set = ParameterSet::forModel(model);
        // The derived values go in before the save, and the same set builds the expected layout
        // below, so the file and the expectation start from equal data.
        DeriveMeterInfo(set);
        ASSERT_TRUE(saveBinary(set, model, dir + "/plant.acd"));

        const ProgramRun text = pelion({"show", dir + "/plant.acd"});
        ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
        // Without --title the heading is built from the model and the file name without folder or
        // extension: plant.acd of a 2930+ gives "Pelion 2930+ Flowmeter Interface - plant".
        const QString title = QStringLiteral("Pelion %1 Flowmeter Interface - plant").arg(modelArg(model));
        EXPECT_EQ(text.out, printoutText(pdfPrintoutLayout(set, model, title)));
        EXPECT_TRUE(text.out.startsWith(title + "\n\n[System]\n"));
        // A form feed on a line of its own shows that the printout has more than one page, so the
        // page comparison below covers page breaks too.
        EXPECT_TRUE(text.out.contains("\n\f\n"));

        const ProgramRun pdf = pelion({"show", dir + "/plant.acd", "--pdf", dir + "/plant.pdf"});
        ASSERT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
        const QList<QStringList> printed = pagesOf(pdfText(dir + "/plant.pdf"));
        ASSERT_FALSE(printed.isEmpty());
        const QList<QStringList> shown = pagesOf(text.out);
        // The counts must agree before the loop, which indexes shown by the pages of printed.
        // Together with the check for an empty list this keeps the loop from passing without
        // comparing anything.
        ASSERT_EQ(printed.size(), shown.size());
        for (qsizetype i = 0; i < printed.size(); ++i)
            EXPECT_EQ(printed[i].join('\n').toStdString(), shown[i].join('\n').toStdString()) << "page " << i;
    }

    const QString dir = testenv::freshDir();
    ASSERT_TRUE(writeTextFile(ParameterSet(Family::F3640), ModelCode::M3640, dir + "/s.cfg"));
    const ProgramRun titled = pelion({"show", dir + "/s.cfg", "--model", "3640", "--title", "My plant"});
    ASSERT_EQ(titled.exitCode, 0) << titled.err.toStdString();
    EXPECT_TRUE(titled.out.startsWith("My plant\n\n[System]\nFlow Scaling = 1.0\n"));
    EXPECT_EQ(pelion({"show", dir + "/s.cfg"}).exitCode, 2);
}

TEST(ParamsVerbs, DiffListsDifferencesAndSaysWhenThereAreNone)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();
    ParameterSet base(Family::F3640);
    ParameterSet changed(Family::F3640);
    // Records are counted from 0 here but from 1 in the output, so index 1 is reported as "Section
    // 2" and relay index 2 as "Relay 3". The record is a local copy, and the change reaches the
    // set only through put.
    SectionParams s2 = changed.record<SectionParams>(1);
    s2.PipeArea = 2.5f;
    changed.put(1, s2);
    RelayParams r3 = changed.record<RelayParams>(2);
    r3.Type = 4;
    changed.put(2, r3);
    ASSERT_TRUE(saveBinary(base, ModelCode::M3640, dir + "/base.acd"));
    ASSERT_TRUE(writeTextFile(base, ModelCode::M3640, dir + "/base.cfg"));
    ASSERT_TRUE(saveBinary(changed, ModelCode::M3640, dir + "/changed.acd"));
    ASSERT_TRUE(saveBinary(ParameterSet(Family::F2930), ModelCode::M2930, dir + "/other.acd"));

    ProgramRun r = pelion({"diff", dir + "/changed.acd", dir + "/base.acd"});
    EXPECT_EQ(r.exitCode, 1);
    // Each line holds the name, the value of the first file and the value of the second, parted by
    // tabs. With changed.acd first, the edited 2.5 stands before the default 3.1416; the swapped
    // run further down expects the reverse.
    EXPECT_EQ(r.out, "Section 2.PipeArea\t2.500000\t3.141600\nRelay 3.Type\t4\t0\n");

    r = pelion({"diff", dir + "/base.acd", dir + "/base.acd"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "No Differences found\n");

    // A .cfg side takes the model of the .acd on the other side.
    r = pelion({"diff", dir + "/base.cfg", dir + "/changed.acd"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Section 2.PipeArea\t3.141600\t2.500000\n")) << r.out.toStdString();

    r = pelion({"diff", dir + "/base.acd", dir + "/other.acd"});
    // Exit code 1 also means that differences were found, so only the message on stderr and the
    // empty stdout tell this refusal from a normal listing.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Parameter file is not for this model type"));
    EXPECT_TRUE(r.out.isEmpty());

    // With a .cfg on both sides neither file supplies a model, so the run is refused until --model
    // is given.
    EXPECT_EQ(pelion({"diff", dir + "/base.cfg", dir + "/base.cfg"}).exitCode, 2);
    EXPECT_EQ(pelion({"diff", dir + "/base.cfg", dir + "/base.cfg", "--model", "3640"}).exitCode, 0);
}

// Values that "%f" prints alike (a slope of 0.000003 against 0.0000031) get
// the digits that show the difference; the other lines stay as they were.
TEST(ParamsVerbs, DiffWidensOnlyValuesThatWouldPrintAlike)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();
    ParameterSet set(Family::F3640);
    SectionParams s1 = set.record<SectionParams>(0);
    // With six decimals both 3e-6 and 3.1e-6 print as 0.000003. One digit more separates them as
    // 0.0000030 and 0.0000031, the cells expected below.
    s1.ManningSlope = 3e-6f;
    set.put(0, s1);
    // The text file is written before the second slope and the pipe area go into the same set, so
    // it keeps the old values. Moving this line down would leave nothing to report.
    ASSERT_TRUE(writeTextFile(set, ModelCode::M3640, dir + "/plant.cfg"));
    s1.ManningSlope = 3.1e-6f;
    set.put(0, s1);
    SectionParams s2 = set.record<SectionParams>(1);
    s2.PipeArea = 2.5f;
    set.put(1, s2);
    ASSERT_TRUE(saveBinary(set, ModelCode::M3640, dir + "/changed.acd"));

    const ProgramRun r = pelion({"diff", dir + "/plant.cfg", dir + "/changed.acd"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains("Section 2.PipeArea\t3.141600\t2.500000")) << r.out.toStdString();
    // Records that the slope line was seen. Without it the loop would pass even if diff dropped
    // that line.
    bool slope = false;
    for (const QString& line : lines) {
        const QStringList cells = line.split('\t');
        ASSERT_EQ(cells.size(), 3) << line.toStdString();
        EXPECT_NE(cells[1], cells[2]) << line.toStdString();
        if (cells[0] == "Section 1.ManningSlope") {
            slope = true;
            EXPECT_EQ(cells[1], "0.0000030");
            EXPECT_EQ(cells[2], "0.0000031");
        }
    }
    EXPECT_TRUE(slope) << r.out.toStdString();
}
