// pelion poll's table against pelion-sim: sections, paths and level inputs
// as columns, the units of the meter's own unit system in the row names.
#include "common/program_run.h"
#include "common/sim_process.h"
#include "common/test_env.h"
#include "params/binary_param_file.h"
#include "params/parameter_set.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The cells of the row called `name` in the block of one poll.
QStringList row(const QString& block, const QString& name)
{
    // The two spaces after the name keep a longer name with the same beginning from matching; the
    // first matching line wins.
    for (const QString& line : block.split('\n'))
        if (line.startsWith(name + "  "))
            return QStringList{name} + line.mid(name.size()).split(' ', Qt::SkipEmptyParts);
    // A missing row gives an empty list, which fails the callers' size checks.
    return {};
}

// A state file in the given unit system and volume scaling.
QString stateFile(Family family, ModelCode model, int englishMetric, float volScaling)
{
    ParameterSet set(family);
    set.applyDefaults();
    // The record is edited as a local copy and takes effect in the set only through setSystem.
    SystemParams sys = set.system();
    sys.EnglishMetric = englishMetric;
    sys.VolScaling = volScaling;
    set.setSystem(sys);
    if (family == Family::F2930) {
        MeterInfo info = set.info();
        info.HostID = 1;
        set.setInfo(info);
    }
    const QString path = testenv::freshDir("state") + "/meter.acd";
    // ASSERT_ cannot be used in a function that returns a value, so a failed save marks the test
    // as failed and the path is still returned.
    EXPECT_TRUE(saveBinary(set, model, path));
    return path;
}

// One meter under test. The text in model goes to the command lines while family and code shape
// the state file, so the three must name the same meter; sections and levels give the expected
// column counts.
struct Family_ {
    const char* model;
    Family family;
    ModelCode code;
    int sections;
    int levels;
};

class PollTable : public ::testing::TestWithParam<Family_> {};

TEST_P(PollTable, ColumnsAndUnitsOfTheMetersUnitSystem)
{
    const Family_ f = GetParam();
    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metric" : "English");
        // Each pass starts its own simulator, because the unit system comes from the state file
        // given at its start.
        SimProcess sim;
        ASSERT_TRUE(sim.startTcp(f.model, {"--state", stateFile(f.family, f.code, metric ? 1 : 0, 1.0f)}))
            << sim.error().toStdString();
        const QStringList link{"--model", f.model, "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())};
        const ProgramRun r = runPelion(QStringList{"poll"} + link + QStringList{"--count", "2", "--interval", "0"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Splitting removes the "Poll " marker and the empty piece before the first one is
        // skipped, so two polls give exactly two pieces, beginning with "1" and "2".
        const QStringList polls = r.out.split(QRegularExpression("^Poll ", QRegularExpression::MultilineOption),
                                              Qt::SkipEmptyParts);
        ASSERT_EQ(polls.size(), 2) << r.out.toStdString();
        EXPECT_TRUE(r.out.startsWith("Poll 1\n\n")) << r.out.toStdString();

        const QString& p = polls[1];
        QStringList sections{"Section"};
        for (int s = 1; s <= f.sections; ++s)
            sections << QString::number(s);
        // For five sections the heading must read Section, 1 to 5, Total.
        EXPECT_EQ(row(p, "Section"), sections + QStringList{"Total"});
        const QString flow = metric ? "Flow (m3/s)" : "Flow (ft3/s)";
        const QString volume = metric ? "Volume (m3)" : "Volume (ft3)";
        const QString velocity = metric ? "Velocity (m/s)" : "Velocity (ft/s)";
        const QString sound = metric ? "Sound velocity (m/s)" : "Sound velocity (ft/s)";
        // Name, one cell for each section and the total: 5 + 2 = 7 for the 2930, 4 + 2 = 6 for the
        // 3640. The level row further down has no total, hence + 1.
        EXPECT_EQ(row(p, flow).size(), f.sections + 2) << p.toStdString();
        EXPECT_EQ(row(p, volume).size(), f.sections + 2);
        EXPECT_EQ(row(p, metric ? "Level (m)" : "Level (ft)").size(), f.sections + 1);
        // The name and ten paths, for both families.
        EXPECT_EQ(row(p, "Path").size(), 11);
        for (const QString& name : {velocity, sound, QString("Gain (dB)"), QString("Gain (%)"), QString("S/N"),
                                    QString("Travel time forward (us)"), QString("Delta time (ns)"),
                                    QString("Envelope time reverse (us)")})
            EXPECT_EQ(row(p, name).size(), 11) << name.toStdString();
        EXPECT_EQ(row(p, "Level input").size(), f.levels + 1);
        // The other system's unit must not appear anywhere in the block, which also covers rows
        // not looked up by name.
        EXPECT_FALSE(p.contains(metric ? "ft" : "m/s"));

        // The simulator's first section runs: a flow, a total equal to it,
        // and travel times of a few milliseconds shown in us.
        const QStringList flows = row(p, flow);
        ASSERT_EQ(flows.size(), f.sections + 2);
        EXPECT_GT(flows[1].toDouble(), 0.0);
        // The cells are compared as text, so the total must also be printed with the same digits.
        EXPECT_EQ(flows.last(), flows[1]);
        // value(1) gives an empty string if the row is missing, which converts to 0 and fails the
        // lower bound instead of stopping the program.
        const double travel = row(p, "Travel time forward (us)").value(1).toDouble();
        // The bounds catch a wrong unit: 3 ms is 3000 in us, but 0.003 in seconds and 3000000 in
        // ns, both outside.
        EXPECT_GT(travel, 100.0);
        EXPECT_LT(travel, 100000.0);
    }
}

TEST_P(PollTable, FieldsAndJsonKeepTheirForms)
{
    const Family_ f = GetParam();
    SimProcess sim;
    ASSERT_TRUE(sim.startTcp(f.model)) << sim.error().toStdString();
    const QStringList link{"--model", f.model, "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())};

    ProgramRun r = runPelion(QStringList{"poll"} + link + QStringList{"--fields"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Here the first field follows the "Poll 1" line directly, whereas the table has a blank line
    // between them.
    EXPECT_TRUE(r.out.startsWith("Poll 1\nSectionFlow: ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\nPathTravelFwd: 0.00"));  // seconds, as the meter reports them

    r = runPelion(QStringList{"poll"} + link + QStringList{"--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Text that is not valid JSON parses to an empty object, so the array size is then 0 and the
    // next check fails.
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o["SectionFlow"].toArray().size(), f.sections);

    // The simulator is still up and the link options are those that just worked, so exit code 2
    // comes from combining the two output options.
    r = runPelion(QStringList{"poll"} + link + QStringList{"--json", "--fields"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("--json and --fields")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

// Each test above runs once for each meter. The name generator puts an M before the model, giving
// names such as M2930; gtest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Families, PollTable,
                         ::testing::Values(Family_{"3640", Family::F3640, ModelCode::M3640, 4, 4},
                                           Family_{"2930", Family::F2930, ModelCode::M2930, 5, 8}),
                         [](const auto& info) { return std::string("M") + info.param.model; });

}  // namespace
