// Field-by-field editing of a meter object by the comparison's labels, with
// the dialogs' conversions and checks (what `pelion edit` runs).
#include "dialogs/param_edit.h"

#include "base/inistore.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "dialogs/path_rules.h"
#include "dialogs/scale_list.h"
#include "link/comm_center.h"
#include "meter/c2930mb.h"
#include "meter/c2930p.h"
#include "meter/c3640.h"
#include "params/param_compare.h"

#include <QSet>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A meter object of one family with what an editor needs around it. The getters copy the records
// out of the meter, so a test sees what an edit really stored.
struct Rig {
    // The meter is given a pointer to center, so center is declared first: members are destroyed
    // in reverse order and the meter goes before it.
    CCommCenter center;
    std::unique_ptr<CMeter> meter;
    QString transducers = testenv::freshDir(QStringLiteral("edit")) + QStringLiteral("/transducers.set");
    explicit Rig(ModelCode model)
    {
        if (model == ModelCode::M3640)
            meter = std::make_unique<C3640>(&center);
        else if (model == ModelCode::M2930)
            meter = std::make_unique<C2930MB>(&center);
        else
            meter = std::make_unique<C2930P>(&center);
    }
    // Each call makes a new editor on the same meter, so a value set through one and read through
    // another must have gone into the meter.
    paramedit::Editor editor() { return paramedit::Editor(*meter, transducers); }
    SystemParams sys()
    {
        SystemParams s{};
        meter->GetSystemParams(&s, sizeof s, false);
        return s;
    }
    MeterInfo info()
    {
        MeterInfo i{};
        meter->GetMeterInfo(&i, sizeof i, false);
        return i;
    }
    PathParams path(int p)
    {
        PathParams r{};
        meter->GetPathParams(&r, sizeof r, p, false);
        return r;
    }
    QString value(const QString& label)
    {
        for (const auto& f : editor().list())
            if (f.label == label)
                return f.value;
        // A label that is not found is reported as a failure but does not stop the test; the
        // caller goes on with an empty text.
        ADD_FAILURE() << "no label " << label.toStdString();
        return {};
    }
};

const ModelCode kModels[] = {ModelCode::M3640, ModelCode::M2930, ModelCode::M2930Plus};

}  // namespace

TEST(ParamEdit, ListsTheComparedLabelsWithTheirValuesAndTheDialogsOtherFields)
{
    for (ModelCode model : kModels) {
        SCOPED_TRACE(int(model));
        Rig r(model);
        const QList<paramedit::FieldValue> fields = r.editor().list();
        QSet<QString> labels;
        for (const auto& f : fields)
            labels.insert(f.label);
        // A set drops duplicates, so equal sizes prove that every label is unique.
        EXPECT_EQ(labels.size(), fields.size());   // no label twice
        for (const ComparedField& f : comparedFields(familyOf(model))) {
            // Lists the dialogs do not offer for the family are not editable.
            const bool offered = !(model != ModelCode::M3640 &&
                                   (f.label == "System.AnalogOutScale" || f.label == "System.DataToSerial"));
            EXPECT_EQ(labels.contains(f.label), offered) << f.label.toStdString();
        }
        EXPECT_EQ(labels.contains("System.FlowMeterID"), model == ModelCode::M3640);
        EXPECT_EQ(labels.contains("Plus.DatalogOn"), model == ModelCode::M2930Plus);
        EXPECT_EQ(labels.contains("Identity.IPAddress"), model != ModelCode::M3640);
        EXPECT_EQ(labels.contains("AnalogOutput 8.FineAdjust20mA"), model == ModelCode::M2930Plus);
        EXPECT_TRUE(labels.contains("Section 4.UseManning"));
        // UseManning ends at section 4 in every family, although the 2930 has a section 5 with
        // other fields, such as the LevelEnable set further down.
        EXPECT_FALSE(labels.contains("Section 5.UseManning"));
        EXPECT_TRUE(labels.contains("Path 10.Transducer"));
        // A new meter's defaults are read here; floats appear in the list with six decimals.
        EXPECT_EQ(r.value("Section 1.PipeArea"), QStringLiteral("3.141600"));
        EXPECT_EQ(r.value("Section 1.PathEnable"), QStringLiteral("255"));
        EXPECT_EQ(r.value("Path 1.Transducer"), QStringLiteral("Unknown"));
        EXPECT_EQ(r.value("AnalogOutput 1.OnError"), QStringLiteral("4mA"));
    }
}

TEST(ParamEdit, ValuesGoThroughTheDialogsConversions)
{
    ScriptedHost host;
    {
        Rig r(ModelCode::M3640);
        auto e = r.editor();
        // set returns the reason for a refusal and nothing on success, so ASSERT_FALSE means that
        // the value was taken. A list field accepts the entry's text as well as its number, and
        // the clock entry also sets ClockCode.
        ASSERT_FALSE(e.set("System.SysClock", "5 MHz"));
        EXPECT_EQ(r.sys().SysClock, 5000000.0f);
        EXPECT_EQ(r.info().ClockCode, 1);
        ASSERT_FALSE(e.set("System.SysClock", "2000000"));
        EXPECT_EQ(r.info().ClockCode, 2);
        // Choosing an entry writes two records: the scale 0.5 in the system parameters and type 1
        // in the meter info. The plain number 1 below selects the other type again.
        ASSERT_FALSE(e.set("System.AnalogOutScale", "3640 Isolated"));
        EXPECT_EQ(r.sys().AnalogOutScale, 0.5f);
        EXPECT_EQ(r.info().OutputTypeCode, 1);
        ASSERT_FALSE(e.set("System.AnalogOutScale", "1"));
        EXPECT_EQ(r.info().OutputTypeCode, 0);
        // The text matches regardless of case, and the choice changes DisplayUnits along with the
        // unit system.
        ASSERT_FALSE(e.set("System.EnglishMetric", "metric"));
        EXPECT_EQ(r.sys().EnglishMetric, 1);
        EXPECT_EQ(r.sys().DisplayUnits, 0);   // "Metric l/s, m^3", as the dialog selects it
        ASSERT_FALSE(e.set("System.DisplayUnits", "Metric CMH,m^3"));
        EXPECT_EQ(r.sys().DisplayUnits, 6);
        ASSERT_FALSE(e.set("System.FlowMeterID", "PLANT 7"));
        QString id;
        EXPECT_EQ(r.meter->GetFlowMeterIdText(id), QStringLiteral("PLANT 7"));
        ASSERT_FALSE(e.set("System.FlowScale", "448.83"));
        EXPECT_EQ(r.sys().FlowScaling, 448.83f);
        EXPECT_EQ(r.info().Derived[0], -1);   // looked up again by the next dialog
    }
    {
        // The 2930 keeps its clock in MHz and takes it from the code.
        Rig r(ModelCode::M2930);
        ASSERT_FALSE(r.editor().set("System.SysClock", "5000000"));
        EXPECT_EQ(r.sys().SysClock, 5.0f);
        EXPECT_EQ(r.info().ClockCode, 1);
        // Labels count from 1 and the meter's records from 0, so Relay 2 is read back with index
        // 1.
        ASSERT_FALSE(r.editor().set("Relay 2.Type", "Section Fail"));
        ASSERT_FALSE(r.editor().set("Relay 2.Polarity", "Open"));
        RelayParams relay{};
        r.meter->GetRelayParams(&relay, sizeof relay, 1, false);
        EXPECT_EQ(relay.Type, 4);
        EXPECT_EQ(relay.Polarity, 1);
        // One label stands for two stored words: 0mA clears HoldOnError and sets OutErr to 1.
        ASSERT_FALSE(r.editor().set("AnalogOutput 3.OnError", "0mA"));
        OutputParams out{};
        r.meter->GetOutputParams(&out, sizeof out, 2, false);
        EXPECT_EQ(out.HoldOnError, 0);
        EXPECT_EQ(out.OutErr, 1);
        ASSERT_FALSE(r.editor().set("Section 5.LevelEnable", "255"));
        ASSERT_FALSE(r.editor().set("Section 2.UseManning", "1"));
        EXPECT_EQ(r.info().ManningInUse[1], 1);
        ASSERT_FALSE(r.editor().set("Path 3.XducerFrequ", "1000000"));
        EXPECT_EQ(r.path(2).Freq, 1000000.0f);
        ASSERT_FALSE(r.editor().set("Identity.IPAddress", "10.1.2.3"));
        // The first octet goes into the top byte, so a leading 10 appears as 0x0A.
        EXPECT_EQ(r.info().IPAddress, 0x0A010203u);
        EXPECT_EQ(r.value("Identity.IPAddress"), QStringLiteral("10.1.2.3"));
        // An octet above 255 and a host ID of 0 must both be refused.
        EXPECT_TRUE(r.editor().set("Identity.IPAddress", "10.1.2.300").has_value());
        EXPECT_TRUE(r.editor().set("Identity.HostID", "0").has_value());
        ASSERT_FALSE(r.editor().set("Identity.SlaveID", "4"));
        EXPECT_EQ(r.info().SlaveID, 4);
    }
    {
        Rig r(ModelCode::M2930Plus);
        ASSERT_FALSE(r.editor().set("Plus.DatalogOn", "0"));
        ASSERT_FALSE(r.editor().set("Plus.DatalogMemory", "External (USB)"));
        ASSERT_FALSE(r.editor().set("AnalogOutput 2.FineAdjust4mA", "-12"));
        PlusParams p{};
        r.meter->GetPlusParams(&p, sizeof p, false);
        // The label says on or off while the stored switch is inverted, so the 0 given above
        // arrives as 1.
        EXPECT_EQ(p.DatalogSwitch, 1);
        EXPECT_EQ(p.DatalogMemory, 1);
        // The adjustments for all outputs sit in one array; output 2 has index 1, and the sign
        // must survive.
        EXPECT_EQ(p.FineAdjust4mA[1], -12);
    }
}

TEST(ParamEdit, APathTakesATransducerOfTheListInTheFamilysUnit)
{
    ScriptedHost host;
    Rig r(ModelCode::M2930);
    // The list file has a section with the number of models and one section for each model,
    // numbered from 1.
    const QString g = QStringLiteral("Transducers\\Ducer-1");
    SetInteger(QStringLiteral("Transducers\\Models"), QStringLiteral("count"), 1, r.transducers);
    SetString(g, QStringLiteral("Model"), QStringLiteral("W500"), r.transducers);
    SetFloat(g, QStringLiteral("Freq"), 500000.0f, r.transducers);
    SetFloat(g, QStringLiteral("Sigdy"), 0.000009f, r.transducers);
    // The model is found regardless of case, and the list below shows it in the spelling of the
    // file.
    ASSERT_FALSE(r.editor().set("Path 4.Transducer", "w500"));
    EXPECT_EQ(r.path(3).Freq, 500000.0f);
    // The file holds the delay in seconds and a 2930 path in microseconds: 0.000009 becomes 9. The
    // factor is applied to a rounded float, hence the comparison with a small tolerance.
    EXPECT_FLOAT_EQ(r.path(3).SigDelay, 9.0f);
    EXPECT_EQ(r.value("Path 4.Transducer"), QStringLiteral("W500"));
    EXPECT_EQ(r.info().PathWords[3], 1);
    // "Unknown" keeps what the path has; a model not in the list is refused.
    ASSERT_FALSE(r.editor().set("Path 4.Transducer", "Unknown"));
    EXPECT_EQ(r.path(3).Freq, 500000.0f);
    EXPECT_TRUE(r.editor().set("Path 4.Transducer", "X9").has_value());
}

TEST(ParamEdit, ARefusedValueSaysWhyAndChangesNothing)
{
    ScriptedHost host;
    struct Case {
        const char* label;
        const char* value;
        QString message;   // empty: any clear message
    };
    // Many values lie just past a limit: 17 accumulators where 16 is the most, 1 layer where 2 is
    // the least, and 1024 for PathEnable, which needs an eleventh bit with only ten paths.
    const Case cases[] = {
        {"Path 1.MaxPathVelocity", "0", pathrules::kBadVelocity},
        {"Path 2.MaxVelChange", "-1", pathrules::kBadVelocity},
        {"System.FlowScale", "0", ScaleListFile::kZeroFactor},
        {"System.VolumeScale", "0.0", ScaleListFile::kZeroFactor},
        {"System.NumberOfAccums", "17", "System.NumberOfAccums must be a whole number from 1 to 16"},
        {"Section 1.NumLayers", "1", "Section 1.NumLayers must be a whole number from 2 to 8"},
        {"Relay 1.Delay", "512", {}},
        {"Section 1.PathEnable", "1024", {}},
        {"System.SysClock", "7 MHz", {}},
        {"System.DetectionMethod", "3", {}},
        {"Section 1.PipeArea", "wide", "Section 1.PipeArea: \"wide\" is not a number"},
        {"Section 1.PipeArea", "nan", {}},
        {"System.RepTime", "-1", {}},
        {"LevelInput 1.LevelFilter", "5", {}},
        {"System.FlowMeterID", "ELEVEN CHARS", {}},
        {"Nothing.Here", "1", "There is no field \"Nothing.Here\""},
    };
    Rig r(ModelCode::M3640);
    // All cases run on one meter and the whole list is compared at the end, so a refused value
    // that changed some other field is noticed as well.
    const auto before = r.editor().list();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto refused = r.editor().set(QString::fromLatin1(c.label), QString::fromLatin1(c.value));
        ASSERT_TRUE(refused.has_value());
        // Where no exact text is given, the message must at least name the field that was refused.
        if (!c.message.isEmpty())
            EXPECT_EQ(*refused, c.message);
        else
            EXPECT_TRUE(refused->contains(QString::fromLatin1(c.label))) << refused->toStdString();
    }
    const auto after = r.editor().list();
    ASSERT_EQ(before.size(), after.size());
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i].value, after[i].value) << before[i].label.toStdString();
}
