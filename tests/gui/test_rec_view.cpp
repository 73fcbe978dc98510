// The record view over data sets written by the live logger: navigation,
// the slider, section switching, missing lines, level texts, the title.
#include "test_path_vars_fixture.h"

#include "base/file_utils.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "live/rec_view_window.h"
#include "datalog/status_words.h"
#include "datalog/time_stamp.h"
#include "meter/c2930mb.h"
#include "widgets/display_grid.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace {

using live::ScriptedMeter;
using live::StepScript;
using Form = CPathVarsForm;

// Base time of the data sets written here. Record n is stamped kStart plus n - 1 minutes, so
// record 1 reads 14:05:09 and record 120, 119 minutes later, reads 16:04:09. Those are the two
// window titles the navigation test expects.
const QDateTime kStart(QDate(2024, 3, 15), QTime(14, 5, 9));

// Writes `records` polls of the scripted meter, one minute apart, into a
// fresh data set; record n has section 1 volume 5000 + n.
QString writeDataSet(int records, const std::function<void(LiveData&, int)>& tweak = {})
{
    const QString folder = testenv::freshDir(QStringLiteral("Data-1"));
    CCommCenter center;
    ScriptedMeter writer(&center);
    // Declared before the clock is set because the lambda holds it by reference: the loop moves n
    // on, and the next time read gives the new record's minute.
    int n = 0;
    setLocalNowSource([&] { return kStart.addSecs(60 * (n - 1)); });
    for (n = 1; n <= records; ++n) {
        writer.fill();
        // The tweak comes after fill() and before the append, so what it changes is neither
        // overwritten by the poll nor missing from the files.
        if (tweak)
            tweak(writer.liveData(), n);
        // The fixed name puts the whole set into the same files, and the missing-line test relies
        // on it when it opens "03152024 P3.csv". This is an EXPECT because googletest's ASSERT
        // macros cannot be used in a function that returns a value.
        EXPECT_TRUE(writer.AppendLiveRecord(folder, QStringLiteral("03152024")));
    }
    // The clock lambda refers to the local n, so it has to be taken out before this function
    // returns.
    setLocalNowSource({});
    return folder;
}

// Shared setup for the record view tests. The view runs its own modal loop in exec(), so the
// checks are handed over as steps of a script that runs inside that loop and closes the view at
// the end.
struct RecordView : testing::Test {
    ScriptedHost host;
    CCommCenter center;
    // Built with the address of center, so center must stay declared above it: members are
    // constructed in order of declaration and destroyed in reverse.
    C3640 meter{&center};
    static QPushButton* button(QWidget& w, const char* name) { return gui::child<QPushButton>(&w, name); }
    static QString label(QWidget& w) { return gui::child<QLabel>(&w, "recordLabel")->text(); }
    // Runs the view until `steps` are done (each gets the view).
    void runView(CRecView& view, std::vector<std::function<void()>> steps)
    {
        StepScript script;
        // Without this a step whose condition never comes true would leave exec() running for
        // good. Rejecting ends the loop, and the check of done() below then reports the failure.
        script.onTimeout([&] { view.reject(); });
        bool first = true;
        for (auto& step : steps) {
            // The first step waits for the label to leave "Record # 1", spelled with a space. A
            // shown record reads "Record #1" without it, so the two must stay different for this
            // wait to work.
            script.when(first ? std::function<bool()>([&] { return label(view) != QStringLiteral("Record # 1"); })
                              : std::function<bool()>(live::always),
                        step);
            first = false;
        }
        // Closes the view after the last step, so the tests that use runView need no closing step
        // of their own.
        script.when(live::always, [&] { view.reject(); });
        view.exec();
        EXPECT_TRUE(script.done());
    }
};

// Walks 120 records by button, slider and key. Volume is 5000 plus the record number, so the field
// shows which record was really read, whatever the label says.
TEST_F(RecordView, NavigatesAHundredTwentyRecords)
{
    const QString folder = writeDataSet(120);
    CRecView view(meter, folder, DataSetKind::Csv, QStringLiteral("Data-1: a to b"), nullptr);
    // The count is there straight from the constructor, before exec() has run.
    EXPECT_EQ(view.recordCount(), 120);
    EXPECT_TRUE(meter.playback());
    runView(view, {
        [&] {
            EXPECT_EQ(label(view), QStringLiteral("Record #1"));
            EXPECT_EQ(view.windowTitle(), QStringLiteral("Record View - 03/15/24 14:05:09"));
            // At record 1 there is nothing to go back to, so both backward buttons are off. The
            // second step checks the mirror case at record 120.
            EXPECT_FALSE(button(view, "firstButton")->isEnabled());
            EXPECT_FALSE(button(view, "prevButton")->isEnabled());
            EXPECT_TRUE(button(view, "nextButton")->isEnabled());
            EXPECT_EQ(view.fieldText(Form::Volume), QStringLiteral("5001"));
            // The entry text given to the constructor comes after a fixed lead-in that begins with
            // two spaces.
            EXPECT_EQ(view.statusLineText(), QStringLiteral("  Showing Data from Data-1: a to b"));
            // isHidden() tells whether the widget itself was hidden, while isVisible() would also
            // depend on its parents being shown.
            EXPECT_TRUE(button(view, "pauseButton")->isHidden());
            EXPECT_TRUE(button(view, "helpButton")->isHidden());
            EXPECT_FALSE(button(view, "printButton")->isHidden());
            EXPECT_FALSE(button(view, "recordHelpButton")->isHidden());
            EXPECT_EQ(gui::child<QSlider>(&view, "recordSlider")->maximum(), 120);
            button(view, "lastButton")->click();
        },
        [&] {
            EXPECT_EQ(label(view), QStringLiteral("Record #120"));
            EXPECT_EQ(view.windowTitle(), QStringLiteral("Record View - 03/15/24 16:04:09"));
            EXPECT_FALSE(button(view, "nextButton")->isEnabled());
            EXPECT_FALSE(button(view, "lastButton")->isEnabled());
            EXPECT_TRUE(button(view, "prevButton")->isEnabled());
            EXPECT_EQ(gui::child<QSlider>(&view, "recordSlider")->value(), 120);
            EXPECT_EQ(view.fieldText(Form::Volume), QStringLiteral("5120"));
            // Qt ignores click() on a disabled button, and this one was found disabled above, so
            // the record cannot run past 120.
            button(view, "nextButton")->click();   // stays at the last
            EXPECT_EQ(view.currentRecord(), 120);
            button(view, "prevButton")->click();
            EXPECT_EQ(label(view), QStringLiteral("Record #119"));
            EXPECT_EQ(view.fieldText(Form::Volume), QStringLiteral("5119"));
            // Stands in for letting go of the slider at 60. The view must load that record and
            // leave the slider there, or the key step below would not land on 61.
            view.sliderReleasedAt(60);
            EXPECT_EQ(label(view), QStringLiteral("Record #60"));
            EXPECT_EQ(view.fieldText(Form::Volume), QStringLiteral("5060"));
            // A key on the slider moves the record as a release does.
            auto* slider = gui::child<QSlider>(&view, "recordSlider");
            slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            EXPECT_EQ(label(view), QStringLiteral("Record #61"));
            EXPECT_EQ(view.fieldText(Form::Volume), QStringLiteral("5061"));
            button(view, "recordHelpButton")->click();
            // Comparing the whole list also proves that help was asked for once and not twice.
            EXPECT_EQ(host.helpTopics(), QStringList{QStringLiteral("recview")});
            button(view, "firstButton")->click();
            EXPECT_EQ(label(view), QStringLiteral("Record #1"));
            EXPECT_EQ(gui::child<QSlider>(&view, "recordSlider")->value(), 1);
        },
    });
    // The view object still exists here, so the flag was cleared by closing and not by the
    // destructor.
    EXPECT_FALSE(meter.playback()) << "Close clears the playback flag";
}

// The section choice must change the values but not the record. At record 37 section 1 has volume
// 5037 and flow 100.123, and section 2 has one more of each: 5038 and 101.123.
TEST_F(RecordView, ASectionButtonReadsTheSameRecordForThatSection)
{
    const QString folder = writeDataSet(40);
    CRecView view(meter, folder, DataSetKind::Csv, QString(), nullptr);
    runView(view, {
        [&] {
            EXPECT_TRUE(gui::child<QLabel>(&view, "statusLine")->isHidden()) << "no entry text, no status line";
            // Moves away from record 1 first. Otherwise a section change that fell back to the
            // first record would go unnoticed.
            view.sliderReleasedAt(37);
            EXPECT_EQ(view.fieldText(Form::Volume), QStringLiteral("5037"));
            EXPECT_EQ(view.fieldText(Form::Flow), QStringLiteral("100.123"));
            // Stored values as they are: microseconds and nanoseconds already.
            EXPECT_EQ(view.grid()->CellText(Form::RowTravelFwd, 1), QStringLiteral("123.0"));
            EXPECT_EQ(view.grid()->CellText(Form::RowDeltaTime, 1), QStringLiteral("2.5"));
            EXPECT_EQ(view.grid()->CellText(Form::RowVelocity, 1), QStringLiteral("1.250"));
            gui::child<QRadioButton>(&view, "section2")->click();
            // Sections are counted from 0 inside the view, so the button named section2 selects
            // index 1.
            EXPECT_EQ(view.selectedSection(), 1);
            EXPECT_EQ(label(view), QStringLiteral("Record #37"));
            EXPECT_EQ(view.fieldText(Form::Volume), QStringLiteral("5038"));
            EXPECT_EQ(view.fieldText(Form::Flow), QStringLiteral("101.123"));
            EXPECT_EQ(view.fieldText(Form::SectionStatus), QStringLiteral("Failed"));
        },
    });
}

TEST_F(RecordView, AMissingPathLineLeavesItsCellsEmpty)
{
    const QString folder = writeDataSet(40);
    // Path 3's file ends after record 30.
    QFile p3(folder + QStringLiteral("/03152024 P3.csv"));
    ASSERT_TRUE(p3.open(QIODevice::ReadOnly));
    // Splitting at the line feed keeps any carriage return at the end of the piece, so adding the
    // line feed back below restores the line as it was.
    QList<QByteArray> lines = p3.readAll().split('\n');
    p3.close();
    ASSERT_TRUE(p3.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Line i holds record i + 1, so indexes 0 to 29 keep records 1 to 30.
    for (int i = 0; i < 30; ++i)
        p3.write(lines[i] + '\n');
    // Closing writes out what is still buffered. The view opened next reads the same file, while
    // p3 itself lives to the end of the test.
    p3.close();

    CRecView view(meter, folder, DataSetKind::Csv, QStringLiteral("x"), nullptr);
    runView(view, {
        [&] {
            // Record 30 is the last one with a path 3 line, so the edge is checked before record
            // 37, which has none.
            view.sliderReleasedAt(30);
            EXPECT_EQ(view.grid()->CellText(Form::RowGainDb, 3), QStringLiteral("32.0"));
            view.sliderReleasedAt(37);
            EXPECT_EQ(label(view), QStringLiteral("Record #37"));
            for (int r = Form::RowGainDb; r <= Form::RowEnvelopeRev; ++r) {
                // Headings and the blank row hold no path values, so the check that path 2 is
                // filled would fail on them.
                if (r == Form::RowTravelHeading || r == Form::RowBlank || r == Form::RowEnvelopeHeading)
                    continue;
                EXPECT_EQ(view.grid()->CellText(r, 3), QString()) << "row " << r;
                // Path 2 has its line for record 37, which shows that the gap stays in the column
                // of path 3.
                EXPECT_FALSE(view.grid()->CellText(r, 2).isEmpty()) << "row " << r;
            }
            // The velocity comes from the velocity file, which is whole.
            EXPECT_EQ(view.grid()->CellText(Form::RowVelocity, 3), QStringLiteral("3.250"));
        },
    });
}

TEST_F(RecordView, LevelStatusCodesReadAsTexts)
{
    // Inputs 1 and 3 are logged; the status word holds codes 4, 5, 6 and 7.
    const QString folder = writeDataSet(2, [](LiveData& d, int) { d.LevelWord = 4 | (5 << 3) | (6 << 6) | (7 << 9); });
    CRecView view(meter, folder, DataSetKind::Csv, QStringLiteral("x"), nullptr);
    runView(view, {
        [&] {
            // Three bits per input, input 1 lowest: 4 + 40 + 384 + 3584 = 4012. For input 3, 4012
            // >> 6 is 62, and its low three bits are 6, "S Fail". Inputs 2 and 4 have no value but
            // still show a status.
            const struct { int column; const char* value; const char* status; } cases[] = {
                {1, "2.000", "> MaxLyr"}, {2, "", "< Lvl Low"}, {3, "4.000", "S Fail"}, {4, "", "Unknown"}};
            for (const auto& k : cases) {
                EXPECT_EQ(view.grid()->CellText(Form::RowLevel, k.column), QString::fromLatin1(k.value)) << k.column;
                EXPECT_EQ(view.grid()->CellText(Form::RowLevelStatus, k.column), QString::fromLatin1(k.status))
                    << k.column;
            }
            EXPECT_EQ(view.grid()->CellText(Form::RowLevel, 5), QString()) << "a 3640 has four level inputs";
        },
    });
}

TEST_F(RecordView, AnEmptyDataSetShowsRecordOneWithoutReading)
{
    // The folder is left without any files, which makes the record count 0.
    const QString folder = testenv::freshDir(QStringLiteral("Data-9"));
    CRecView view(meter, folder, DataSetKind::Csv, QStringLiteral("Data-9: "), nullptr);
    EXPECT_EQ(view.recordCount(), 0);
    StepScript script;
    script.onTimeout([&] { view.reject(); });
    // Waits for the title instead of the label, since here the title is what shows that the view
    // has settled on "No Date".
    script.when([&] { return view.windowTitle() != QStringLiteral("Record View"); },
                [&] {
                    EXPECT_EQ(view.windowTitle(), QStringLiteral("Record View - No Date"));
                    EXPECT_EQ(label(view), QStringLiteral("Record #1"));
                    // With no records there is nowhere to go in either direction, so the four
                    // buttons are off together.
                    for (const char* name : {"firstButton", "prevButton", "nextButton", "lastButton"})
                        EXPECT_FALSE(button(view, name)->isEnabled()) << name;
                    view.reject();
                });
    view.exec();
    EXPECT_TRUE(script.done());
}

TEST_F(RecordView, ADataSetOfTheOtherFamilySaysWhichWroteIt)
{
    // A 2930's live records: separate status files, five sections.
    const QString folder2930 = testenv::freshDir(QStringLiteral("Data-2930"));
    C2930MB writer(&center);
    LiveData& live = writer.liveData();
    // Section 0 is in use, with the pipe method shifted into its method bits. The last field check
    // on this set reads "Pipe" from there. The other sections get 0.
    for (int s = 0; s < LiveData::kSections; ++s)
        live.SectionStatus[s] = s == 0 ? status2930::SectionInUse | (MethodPipe << status2930::SectionMethodShift) : 0;
    live.SectionFlow[0] = 9.5f;
    setLocalNowSource([] { return kStart; });
    ASSERT_TRUE(writer.AppendLiveRecord(folder2930, QStringLiteral("03152024")));
    setLocalNowSource({});
    // Guards the rest of the test: the family is found from the data set itself, without a meter
    // being passed in.
    ASSERT_EQ(DataSetFamily(folder2930, DataSetKind::Csv), Family::F2930);

    // Opened with the 3640 selected: the status fields name the writer.
    CRecView view(meter, folder2930, DataSetKind::Csv, QStringLiteral("Data-2930: a to b"), nullptr);
    EXPECT_EQ(view.foreignFamily(), Family::F2930);
    runView(view, {[&] {
        EXPECT_EQ(view.statusLineText(),
                  QStringLiteral("  Showing Data from Data-2930: a to b (written by a 2930 Series meter)"));
        EXPECT_EQ(view.fieldText(Form::SectionStatus), QStringLiteral("2930 data"));
        // The flow is a plain number and reads the same under either family. The status is what
        // cannot be shown here.
        EXPECT_EQ(view.fieldText(Form::Flow), QStringLiteral("9.500"));
    }});

    // With its own family selected the same data set reads its status.
    C2930MB reader(&center);
    CRecView own(reader, folder2930, DataSetKind::Csv, QString(), nullptr);
    // The result is an optional family, so false means that no other family wrote the data.
    EXPECT_FALSE(own.foreignFamily());
    runView(own, {[&] {
        EXPECT_NE(own.fieldText(Form::SectionStatus), QStringLiteral("2930 data"));
        EXPECT_EQ(own.fieldText(Form::Integration), QStringLiteral("Pipe"));
    }});

    // A 3640 set under a 2930: its three words convert, and the view says whose they are.
    const QString folder3640 = writeDataSet(1);
    ASSERT_EQ(DataSetFamily(folder3640, DataSetKind::Csv), Family::F3640);
    CRecView other(reader, folder3640, DataSetKind::Csv, QString(), nullptr);
    // There is no entry text, so the line carries the family note alone. With no entry text and a
    // matching family it would be hidden, as the section test shows.
    runView(other, {[&] { EXPECT_EQ(other.statusLineText(), QStringLiteral("  Data written by a 3640 Series meter")); }});
}

TEST_F(RecordView, RunNeedsAMeter)
{
    // The missing meter is reported before any view is run, so this call returns without a script
    // to close it.
    CRecView::run(nullptr, QStringLiteral("/nowhere"), DataSetKind::Csv, QString(), nullptr);
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("A flowmeter type must be chosen first")});
}

} // namespace
