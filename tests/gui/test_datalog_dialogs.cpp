// The datalog dialogs driven through their real controls, offscreen, over a
// meter served in the test process: "Datalog Setup", "2930 Datalog
// Extraction", "Retrieve Data Log File" and "Binary to CSV Translation".
#include "gui_helpers.h"

#include "base/file_utils.h"
#include "common/fake_log_meter.h"
#include "common/read_all.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "datalog/bin_record.h"
#include "datalog/data_set.h"
#include "datalog/datalog_coll_dialog.h"
#include "datalog/datalog_par_dialog.h"
#include "datalog/translate_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace logvar;
// Turns a bit number into a mask: bit(3) is 8.
constexpr int32_t bit(int b) { return int32_t(1) << b; }

// Insists on an enabled button because click() on a disabled one silently does nothing. A failed
// ASSERT here leaves only this helper; the calling test goes on.
void click(QWidget* dialog, const char* name)
{
    auto* b = gui::child<QAbstractButton>(dialog, name);
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isEnabled()) << name << " is disabled";
    b->click();
}

// A null widget also counts as not enabled. A widget whose parent is disabled reports false too.
bool enabled(QWidget* dialog, const char* name)
{
    auto* w = gui::child<QWidget>(dialog, name);
    return w && w->isEnabled();
}

// Seconds since the epoch for a local time on 15 March 2024.
int64_t at(int h, int mi) { return QDateTime(QDate(2024, 3, 15), QTime(h, mi)).toSecsSinceEpoch(); }

// Counts newlines. The data files are expected to hold one line for each record and no heading, so
// the result can be compared with a record count.
int lineCount(const QString& path) { return int(readAll(path).count('\n')); }

struct DatalogDialogs : ::testing::Test {
    // The start folder is set before DataRoot() is asked for, since the tests expect the data sets
    // under start/Data.
    void SetUp() override
    {
        start = testenv::freshDir(QStringLiteral("start"));
        setStartFolder(start);
        QDir().mkpath(DataRoot());
    }
    QString start;
    // Answers and folders are queued here before the click that needs them, because the dialogs
    // ask their questions while the click is still running.
    ScriptedHost host;
    FakeLogMeter meter;
};

// ---- Datalog Setup ----

TEST_F(DatalogDialogs, SetupShowsTheNamedFileAndItsCapacity)
{
    // Two section variables for two sections make 4 values, and one more in each record gives the
    // 5 that the dialog shows. The 900 seconds appear as 15 minutes.
    meter.configure(LogFile::Main, false, bit(SectionFlow) | bit(SectionLevel), 0x3, 900);
    meter.params.LogParameters = 1;
    CDatalogPar d(meter, nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Datalog Setup"));
    EXPECT_TRUE(gui::child<QRadioButton>(&d, "mainRadio")->isChecked());
    EXPECT_TRUE(gui::child<QCheckBox>(&d, "logParametersBox")->isChecked());
    EXPECT_EQ(gui::child<QSpinBox>(&d, "minutesSpin")->value(), 15);
    // 58 weeks, 3 days and 12 hours are 409.5 days, which is 39,312 records at 15 minutes.
    EXPECT_EQ(d.capacityText(), QStringLiteral("Memory Capacity = 58 Weeks, 3 Days, 12 Hours. 5 Variables Chosen"));
    EXPECT_FALSE(d.modified());
    EXPECT_TRUE(enabled(&d, "getButton"));
    EXPECT_TRUE(enabled(&d, "sendButton"));
    // isHidden() is used because the dialog is never shown here; isVisible() would be false for
    // every child.
    EXPECT_TRUE(gui::child<QCheckBox>(&d, "section5Box")->isHidden()) << "the 3640 has four sections";
    EXPECT_EQ(gui::child<QSpinBox>(&d, "hoursSpin")->maximum(), 24);
    EXPECT_EQ(gui::child<QSpinBox>(&d, "secondsSpin")->maximum(), 59);

    // Changes count and recompute; the other file's words are not loaded.
    gui::child<QRadioButton>(&d, "temporaryRadio")->click();
    EXPECT_TRUE(d.modified());
    // The choice of variables is unchanged but the temporary file is smaller: 34 days and 3 hours
    // are 819 hours, or 3,276 records at 15 minutes.
    EXPECT_EQ(d.capacityText(), QStringLiteral("Memory Capacity = 4 Weeks, 6 Days, 3 Hours. 5 Variables Chosen"));
    gui::child<QSpinBox>(&d, "minutesSpin")->setValue(0);
    // With an interval of zero there is no duration to work out, so the text keeps only the
    // variable count.
    EXPECT_EQ(d.capacityText(), QStringLiteral("Memory Capacity = 5 Variables Chosen"));
    // The path and the path variable count only in combination; together they add two values,
    // taking 5 to 7.
    gui::child<QCheckBox>(&d, "path10Box")->click();
    gui::child<QCheckBox>(&d, "variable12Box")->click();   // "Path travel time"
    EXPECT_EQ(gui::child<QCheckBox>(&d, "variable12Box")->text(), QStringLiteral("Path travel time"));
    EXPECT_TRUE(d.capacityText().endsWith(QStringLiteral("7 Variables Chosen")));

    // Send: the question, then the words of the chosen file.
    host.answerNo();
    // Declining the first question must stop the send before anything reaches the meter.
    click(&d, "sendButton");
    EXPECT_EQ(meter.paramSets, 0);
    host.answerYes();   // Changing the Datalog Settings ...
    host.answerYes();   // Do you really want to send ...
    click(&d, "sendButton");
    // Index 1, because index 0 is the question that was declined in the first attempt.
    EXPECT_EQ(host.questions().value(1),
              QStringLiteral("Changing the Datalog Settings in the Flowmeter\nWill cause any unsaved data to be lost\n\nDo "
                             "you wish to continue?"));
    EXPECT_EQ(meter.params.TempMain, 0);
    EXPECT_EQ(meter.params.TempNumParameters, 7);
    EXPECT_EQ(meter.params.TempInterval, 0);
    // Sections 1 and 2 stay in the low bits; path 10 is bit 9 counted from kPathShift3640.
    EXPECT_EQ(meter.params.TempSectionEnable, 0x3 | (1 << (kPathShift3640 + 9)));
    EXPECT_EQ(meter.params.MainNumParameters, 5) << "the main file's words stay";
    EXPECT_TRUE(host.statusTexts().contains(QStringLiteral("Sending New Datalog Parameters to Flowmeter")));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("Ready..."));
    EXPECT_TRUE(host.messages().isEmpty());
}

TEST_F(DatalogDialogs, SetupFailuresKeepTheRecordAndSaySo)
{
    meter.configure(LogFile::Main, true, bit(SectionFlow), 0x1, 600);
    CDatalogPar d(meter, nullptr);
    // A copy taken before the meter's interval changes from 600 to 1200 seconds. If the failed Get
    // let any new word through, the byte comparison or the 10 minutes in the spin box would show
    // it.
    const DatalogParams shown = d.record();
    meter.configure(LogFile::Main, true, bit(SectionFlow), 0x1, 1200);
    meter.failGetParams = true;
    click(&d, "getButton");
    EXPECT_EQ(std::memcmp(&d.record(), &shown, sizeof shown), 0);
    EXPECT_EQ(gui::child<QSpinBox>(&d, "minutesSpin")->value(), 10);
    EXPECT_EQ(host.messages().size(), 1);
    EXPECT_TRUE(host.statusTexts().contains(QStringLiteral("Retrieving Datalog Parameters from Flowmeter")));
    meter.failGetParams = false;
    click(&d, "getButton");
    // The same Get now succeeds, and the 1200 seconds appear as 20 minutes.
    EXPECT_EQ(gui::child<QSpinBox>(&d, "minutesSpin")->value(), 20);

    // A failed send says so and keeps the dialog; a declined one closes it quietly.
    gui::child<QCheckBox>(&d, "variable1Box")->click();
    meter.failSetParams = true;
    host.clear();
    host.answerYes();
    // The dialog has to be shown, or the later isVisible() checks could not tell a dialog that
    // stayed open from one that closed.
    d.show();
    click(&d, "okButton");
    EXPECT_EQ(host.messages(),
              QStringList{"Unable to send the Datalog Parameters to the flowmeter\n\nCheck Connections and try again"});
    EXPECT_TRUE(d.isVisible());
    host.clear();
    // failSetParams is still set, so the absence of a message also shows that no send was tried
    // after the No.
    host.answerNo();
    click(&d, "okButton");
    EXPECT_TRUE(host.messages().isEmpty());
    EXPECT_FALSE(d.isVisible());
}

TEST_F(DatalogDialogs, SetupOfADisconnectedOr2930Meter)
{
    meter.connected = false;
    meter.model = 2;
    CDatalogPar d(meter, nullptr);
    EXPECT_FALSE(enabled(&d, "getButton"));
    EXPECT_FALSE(enabled(&d, "sendButton"));
    EXPECT_FALSE(gui::child<QCheckBox>(&d, "section5Box")->isHidden());
    host.clear();
    // Without a meter, run() reports the missing flowmeter type and returns instead of opening a
    // dialog.
    CDatalogPar::run(nullptr, nullptr);
    EXPECT_EQ(host.messages(), QStringList{"A flowmeter type must be chosen first"});
}

// ---- 2930 Datalog Extraction ----

TEST_F(DatalogDialogs, ExtractionCountsTheChosenValues)
{
    CDatalogExtract x(nullptr);
    EXPECT_EQ(x.windowTitle(), QStringLiteral("2930 Datalog Extraction"));
    for (const char* hidden : {"filesBox", "logParametersBox", "circularStopBox", "capacityLine"})
        EXPECT_TRUE(gui::child<QWidget>(&x, hidden)->isHidden()) << hidden;
    EXPECT_EQ(gui::child<QSpinBox>(&x, "hoursSpin")->value(), 0);
    EXPECT_EQ(gui::child<QSpinBox>(&x, "minutesSpin")->value(), 0);
    EXPECT_EQ(gui::child<QSpinBox>(&x, "secondsSpin")->value(), 1);
    // Starts the counting below from no ticked channel or variable.
    x.setPresets(false, 0, 0);
    EXPECT_EQ(x.count(), 0);

    gui::child<QCheckBox>(&x, "section5Box")->click();
    gui::child<QCheckBox>(&x, "variable0Box")->click();
    // One section times one section variable.
    EXPECT_EQ(x.count(), 1);
    gui::child<QCheckBox>(&x, "variable0Box")->click();
    gui::child<QCheckBox>(&x, "variable15Box")->click();
    // Variable 15 is LevelBits, as the choice below confirms. It counts as 8 values for the single
    // section, not 1.
    EXPECT_EQ(x.count(), 8);
    gui::child<QCheckBox>(&x, "path3Box")->click();
    // Taken after the path is ticked, so the next step measures only what the path variable adds:
    // one value for the one path.
    const int before = x.count();
    gui::child<QCheckBox>(&x, "variable6Box")->click();
    EXPECT_EQ(x.count(), before + 1);
    gui::child<QCheckBox>(&x, "variable6Box")->click();
    EXPECT_EQ(x.count(), before);
    gui::child<QSpinBox>(&x, "minutesSpin")->setValue(5);
    click(&x, "okButton");
    // Section 5 is bit 4 and path 3 is bit 2 above kPathShift2930. The path stays in the channels
    // even though its variable was unticked again.
    EXPECT_EQ(x.choice().channels, (1 << 4) | (1 << (kPathShift2930 + 2)));
    EXPECT_EQ(x.choice().variables, bit(LevelBits));
    EXPECT_EQ(x.choice().intervalSeconds(), 5 * 60) << "a seconds setting of 1 counts as 0";

    CDatalogExtract preset(nullptr);
    preset.setPresets(true, 0x1 | (1 << kPathShift2930), bit(PathVelocity));
    EXPECT_TRUE(gui::child<QCheckBox>(&preset, "logStatusBox")->isChecked());
    EXPECT_TRUE(gui::child<QCheckBox>(&preset, "path1Box")->isChecked());
    // Velocity on path 1 gives one value and the log status three. Section 1 adds nothing, since
    // no section variable is chosen.
    EXPECT_EQ(preset.count(), 3 + 1);
}

// ---- Retrieve Data Log File ----

TEST_F(DatalogDialogs, RetrievalDialogFromOpeningToTheLastBlock)
{
    meter.configure(LogFile::Temporary, false, bit(SectionFlow) | bit(SectionLevel), 0x3, 900);
    // Three full blocks take 2,457 records, and the fourth holds the remaining 543.
    meter.fill(LogFile::Temporary, 3000, at(6, 0));   // 15,000 values: 4 blocks of 819 records
    CDatalogColl d(meter, nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Retrieve Data Log File"));
    EXPECT_TRUE(gui::child<QRadioButton>(&d, "mainRadio")->isChecked());
    EXPECT_TRUE(gui::child<QRadioButton>(&d, "recentRadio")->isChecked());
    EXPECT_EQ(gui::child<QLineEdit>(&d, "nameEdit")->text(), QStringLiteral("Data-1"));
    // The most recent blocks can be picked only once the directory has told how many there are.
    // Retrieving all of them needs no such count, so the All button enables Retrieve at once.
    EXPECT_FALSE(enabled(&d, "retrieveButton"));
    EXPECT_FALSE(enabled(&d, "cancelButton"));
    auto* spin = gui::child<QSpinBox>(&d, "blocksSpin");
    spin->stepUp();
    EXPECT_EQ(spin->value(), 1) << "no step above the number of blocks (none known yet)";

    gui::child<QRadioButton>(&d, "allRadio")->click();
    EXPECT_TRUE(enabled(&d, "retrieveButton"));
    EXPECT_FALSE(enabled(&d, "directoryButton"));
    gui::child<QRadioButton>(&d, "recentRadio")->click();
    EXPECT_FALSE(enabled(&d, "retrieveButton"));
    click(&d, "directoryButton");
    // 3,000 records at 15 minutes are 750 hours.
    EXPECT_EQ(gui::child<QLabel>(&d, "summaryLine")->text(), QStringLiteral("  4 Blocks Saved = 750.0 Hours"));
    // The dialog opened on the main file; reading the directory moved it to the file the meter is
    // logging to.
    EXPECT_TRUE(gui::child<QRadioButton>(&d, "temporaryRadio")->isChecked());
    EXPECT_TRUE(enabled(&d, "retrieveButton"));
    // Five steps from 1 would reach 6, but the spin box stops at the 4 blocks now known.
    for (int i = 0; i < 5; ++i)
        spin->stepUp();
    EXPECT_EQ(spin->value(), 4);

    // A name typed, then the retrieval; everything but Cancel is off while a block is read.
    auto* name = gui::child<QLineEdit>(&d, "nameEdit");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("plant"));
    // Typing alone does not finish the edit while the field keeps the focus, so the signal is
    // raised by hand to make the dialog take the new name.
    emit name->editingFinished();
    EXPECT_EQ(d.folder(), start + QStringLiteral("/Data/plant"));
    spin->setValue(2);
    bool checked = false;
    // Runs inside the Retrieve click, the only time the busy state can be seen. The flag limits
    // the checks to one pass, and it is tested afterwards so that a hook that never ran is
    // noticed.
    meter.onSubBlock = [&](int, int sub) {
        if (sub != 0 || checked)
            return;
        checked = true;
        EXPECT_TRUE(d.busy());
        EXPECT_TRUE(enabled(&d, "cancelButton"));
        for (const char* off : {"retrieveButton", "closeButton", "nameEdit", "appendBox", "confirmBox", "directoryButton",
                                "allRadio"})
            EXPECT_FALSE(enabled(&d, off)) << off;
    };
    click(&d, "retrieveButton");
    EXPECT_TRUE(checked);
    // Blocks are numbered from 0, so the two most recent of four are 2 and 3, read oldest first.
    EXPECT_EQ(meter.blocksRead, (std::vector<int>{2, 3}));
    EXPECT_FALSE(d.busy());
    EXPECT_TRUE(enabled(&d, "closeButton"));
    EXPECT_FALSE(enabled(&d, "cancelButton"));
    // One full block and the short last one: 819 + 543 = 1,362 lines.
    EXPECT_EQ(lineCount(start + QStringLiteral("/Data/plant/") + d.retrieval().prefix() + QStringLiteral(" Q1.csv")),
              819 + (3000 - 3 * 819));
}

TEST_F(DatalogDialogs, RetrievalDialogCancelAndTheQuestions)
{
    meter.configure(LogFile::Main, false, bit(SectionFlow) | bit(SectionLevel), 0x3, 900);
    // A main file block holds 3,276 records here, so 20,000 records fill six blocks and put 344 in
    // a seventh, numbered 6.
    meter.fill(LogFile::Main, 20000, at(6, 0));
    CDatalogColl d(meter, nullptr);
    gui::child<QRadioButton>(&d, "allRadio")->click();
    meter.onSubBlock = [&](int block, int sub) {
        // Cancels partway through the second block, after the first has been read completely.
        if (block == 1 && sub == 3)
            click(&d, "cancelButton");
    };
    click(&d, "retrieveButton");
    EXPECT_EQ(meter.blocksRead, (std::vector<int>{0, 1}));
    EXPECT_TRUE(host.statusTexts().contains(QStringLiteral("User has cancelled transfer...Exiting loop")));
    const QString q1 = d.folder() + QLatin1Char('/') + d.retrieval().prefix() + QStringLiteral(" Q1.csv");
    // Exactly the records of block 0. Block 1 was begun, but nothing of it is written after the
    // cancel.
    EXPECT_EQ(lineCount(q1), 3276);
    EXPECT_EQ(gui::child<QSpinBox>(&d, "blocksSpin")->value(), 7);

    // Again into the same folder: overwrite or append. Append, with the
    // spin at the append count and the How-much controls off.
    meter.onSubBlock = nullptr;
    meter.blocksRead.clear();
    // Counting from the time given to fill(), this is 100 seconds past record 3,276, the first one
    // not yet saved. So little time is missing that the append count comes to one block.
    meter.now = at(6, 0) + 3276 * 900 + 100;
    host.answerNo();
    click(&d, "retrieveButton");
    EXPECT_EQ(host.questions().last(),
              QStringLiteral("Data set Data-1 already exists\n\nPress Yes to Overwrite or No to Append"));
    EXPECT_TRUE(gui::child<QCheckBox>(&d, "appendBox")->isChecked());
    EXPECT_FALSE(enabled(&d, "allRadio"));
    EXPECT_EQ(gui::child<QSpinBox>(&d, "blocksSpin")->value(), 1);
    // Appending one block means the most recent one, which is number 6 of 0 to 6.
    EXPECT_EQ(meter.blocksRead, (std::vector<int>{6}));

    // "Append to Exsting" asks for a folder each time; cancelled turns appending off.
    host.queueFolder(std::nullopt);
    click(&d, "appendBox");
    EXPECT_FALSE(gui::child<QCheckBox>(&d, "appendBox")->isChecked());
    EXPECT_TRUE(enabled(&d, "allRadio"));
    // The count has been rising through the whole test, so only the difference is checked.
    const int reads = meter.directoryReads;
    host.queueFolder(d.folder());
    click(&d, "appendBox");
    EXPECT_TRUE(gui::child<QCheckBox>(&d, "appendBox")->isChecked());
    EXPECT_EQ(meter.directoryReads, reads + 1) << "appending runs the directory step";
    EXPECT_EQ(gui::child<QLineEdit>(&d, "nameEdit")->text(), QStringLiteral("Data-1"));

    // The per-block question.
    meter.blocksRead.clear();
    gui::child<QCheckBox>(&d, "confirmBox")->click();
    host.answerNo();
    click(&d, "retrieveButton");
    EXPECT_EQ(host.questions().last(), QStringLiteral("Retrieve Next Block?"));
    EXPECT_TRUE(meter.blocksRead.empty());
    // No answer is left over, so every question the test prepared for was really asked.
    EXPECT_EQ(host.pendingAnswers(), 0u);
}

// ---- Binary to CSV Translation ----

QString writeBin(const QString& path, int records)
{
    QByteArray bytes(records * BinRecordBytes, '\0');
    for (int r = 0; r < records; ++r) {
        // The year 24 is in the low bits, the month 3 in the third byte and the day 15 in the
        // fourth. The next word has the hour in its second byte and the minute in its third. Both
        // are written little-endian whatever the host's byte order.
        qToLittleEndian(uint32_t(24) | 3u << 16 | 15u << 24, bytes.data() + r * BinRecordBytes);
        qToLittleEndian(uint32_t(14) << 8 | uint32_t(r) << 16, bytes.data() + r * BinRecordBytes + 4);
        LiveData d{};
        d.SectionFlow[0] = float(r);
        // Only the first k2930Bytes of the structure belong to a record of this kind.
        std::memcpy(bytes.data() + r * BinRecordBytes + 8, &d, LiveData::k2930Bytes);
    }
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

TEST_F(DatalogDialogs, TranslationDialog)
{
    CTranslate d(nullptr);
    // Shown first, because the lines of text can be visible only inside a visible dialog.
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Binary to CSV Translation"));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(d.line(i)->isHidden()) << i;
    EXPECT_FALSE(enabled(&d, "destinationButton"));
    EXPECT_FALSE(enabled(&d, "beginButton"));

    host.queueOpenFile(writeBin(start + QStringLiteral("/log.bin"), 30));
    click(&d, "inputButton");
    EXPECT_EQ(host.fileRequests().back().filter, QStringLiteral("Binary Datalog Files (*.bin)|*.bin||"));
    EXPECT_EQ(d.line(0)->text(), QStringLiteral("Input File: log"));
    EXPECT_EQ(d.line(1)->text(), QStringLiteral("Destination Folder: ") + DataRoot() + QStringLiteral("/Data-1"));
    // The last of 30 records is number 29, hence 14:29.
    EXPECT_EQ(d.line(2)->text(), QStringLiteral("Records to be Translated: 30 from 03/15/2024 14:00:00 to 03/15/2024 14:29:00"));
    EXPECT_TRUE(d.line(2)->isVisible());
    EXPECT_FALSE(d.line(3)->isVisible());
    EXPECT_TRUE(enabled(&d, "beginButton"));

    // Nothing ticked: refused.
    gui::onNextModal([](QDialog* x) {
        EXPECT_EQ(x->windowTitle(), QStringLiteral("2930 Datalog Extraction"));
        gui::child<QPushButton>(x, "okButton")->click();
    }, &d);
    click(&d, "beginButton");
    EXPECT_EQ(host.messages(), QStringList{"No variables chosen!!!"});
    // The refusal comes before any conversion starts, so the progress line has not appeared.
    EXPECT_FALSE(d.line(3)->isVisible());

    // Section 1 flow, every 5 minutes.
    gui::onNextModal([](QDialog* x) {
        gui::child<QCheckBox>(x, "section1Box")->click();
        gui::child<QCheckBox>(x, "variable0Box")->click();
        gui::child<QSpinBox>(x, "minutesSpin")->setValue(5);
        gui::child<QSpinBox>(x, "secondsSpin")->setValue(0);
        gui::child<QPushButton>(x, "okButton")->click();
    }, &d);
    click(&d, "beginButton");
    EXPECT_EQ(d.line(3)->text(), QStringLiteral("Converting records 0 to 29"));
    // Counts the records read, not the lines written.
    EXPECT_EQ(d.line(4)->text(), QStringLiteral("Records Translated: 30"));
    const QString dest = DataRoot() + QStringLiteral("/Data-1");
    // One line for each 5 minutes from 14:00 to 14:25 makes 6 lines out of the 30 records.
    EXPECT_EQ(lineCount(dest + QStringLiteral("/03150024 Q1.csv")), 6);

    // An existing data set: the three-way question; Cancel closes the dialog.
    host.queueFolder(dest);
    gui::onNextModal([](QDialog* box) {
        auto* m = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->text().startsWith(QStringLiteral("The folder Data-1 already exists\nDo you wish to append")));
        m->button(QMessageBox::Yes)->click();
    }, &d);
    click(&d, "destinationButton");
    EXPECT_TRUE(d.translation().appending());
    // Appending goes on with section flow, the variable the existing data set was written with.
    EXPECT_EQ(d.translation().variables(), bit(SectionFlow));
    host.queueFolder(dest);
    gui::onNextModal([](QDialog* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Cancel)->click(); }, &d);
    click(&d, "destinationButton");
    EXPECT_FALSE(d.isVisible());
}

}  // namespace
