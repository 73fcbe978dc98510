// The identity, 2930+, clock and volume dialogs, offscreen, through their
// real controls: offline, against meters that record what they are asked,
// and against pelion-sim over loopback TCP.
#include "dialog_test_helpers.h"

#include "base/ip_address.h"
#include "dialogs/identity_dialog.h"
#include "dialogs/plus_par_dialog.h"
#include "dialogs/set_clock_dialog.h"
#include "dialogs/vol_set_dialog.h"

#include <QCheckBox>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace dlgtest;

namespace {

// A "connected" 3640 whose clock and volume operations answer from the test.
class RecordingMeter : public C3640 {
public:
    explicit RecordingMeter(CCommCenter* c) : C3640(c) {}
    // The dialogs offer their transfer buttons only for a connected meter, so this answer lets
    // them be tested without a link.
    bool IsConnected() override { return true; }
    bool GetClock(void* b, int size) override
    {
        // The copy below is made only for a buffer of exactly one record; another size reads as a
        // failed transfer.
        if (size != int(sizeof clock))
            return false;
        std::memcpy(b, &clock, sizeof clock);
        return true;
    }
    bool SetClock(const void* b, int size) override
    {
        std::memcpy(&written, b, size_t(size));
        // Noted before the result is returned, so a refused SetClock appears in the list as well.
        calls << QStringLiteral("SetClock");
        return setOk;
    }
    bool SetSectionVolume(int section, float value) override
    {
        // The section is noted as it arrives, counted from 0, so section 3 of the dialog reads 2
        // here.
        calls << QStringLiteral("SetSectionVolume %1 %2").arg(section).arg(double(value));
        return true;
    }
    bool ResumeMeter() override
    {
        calls << QStringLiteral("ResumeMeter");
        return true;
    }
    ClockRecord clock{};
    ClockRecord written{};
    bool setOk = true;
    QStringList calls;
};

// The date is fixed to a Friday in March 2024, which the weekday and month checks rely on.
QDateTime at(int hour, int minute) { return QDateTime(QDate(2024, 3, 15), QTime(hour, minute, 7)); }

}  // namespace

TEST(IdentityDialog, ShowsAndStoresTheIdentityOfTheMeterObject)
{
    ScriptedHost host;
    for (ModelCode model : {ModelCode::M2930, ModelCode::M2930Plus}) {
        Meter m(model);
        MeterInfo info = m.info();
        info.HostID = 17;
        info.SlaveID = 2;
        // The first part of the address is the highest byte: C0 A8 01 0A is 192.168.1.10.
        info.IPAddress = 0xC0A8010A;
        m.setInfo(info);
        CIdentity d(m.get());
        ASSERT_TRUE(d.opened());
        EXPECT_EQ(d.windowTitle(), QStringLiteral("2930 ID and TCP/IP"));
        EXPECT_EQ(text(&d, "hostId"), QStringLiteral("17"));
        EXPECT_EQ(text(&d, "ipAddress"), QStringLiteral("192.168.1.10"));
        // With no connection there is nothing to get from or set in a meter, so both buttons are
        // hidden and OK works on the meter object alone.
        EXPECT_FALSE(shown(&d, "getButton"));
        EXPECT_FALSE(shown(&d, "setButton"));
        EXPECT_EQ(shown(&d, "plusButton"), model == ModelCode::M2930Plus);
        type(&d, "hostId", "21");
        type(&d, "subnetMask", "255.255.0.0");
        type(&d, "defaultGateway", "");   // an empty address is 0
        click(&d, "okButton");
        EXPECT_EQ(m.info().HostID, 21);
        EXPECT_EQ(m.info().SubnetMask, 0xFFFF0000u);
        EXPECT_EQ(m.info().DefaultGateway, 0u);
        // The slave ID was not typed, so storing the other fields must leave it at 2.
        EXPECT_EQ(m.info().SlaveID, 2);
    }
}

TEST(IdentityDialog, GetThenCancelAndNoToTheWarningChangeNothing)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    SimProcess sim;
    ASSERT_TRUE(connectToSim(m, sim, host, QStringLiteral("2930")));
    const uint32_t eth[3] = {0x0A000063, 0xFF000000, 0x0A000001};
    ASSERT_TRUE(m->WriteEthernetBlock(eth, sizeof eth));
    const MeterInfo before = m.info();
    {
        CIdentity d(m.get());
        EXPECT_TRUE(shown(&d, "getButton"));
        // "Get" fills the controls and leaves the meter object alone; otherwise Cancel would have
        // nothing to hold back.
        click(&d, "getButton");
        EXPECT_EQ(text(&d, "ipAddress"), QStringLiteral("10.0.0.99"));
        click(&d, "cancelButton");
    }
    EXPECT_TRUE(same(m.info(), before));
    {
        CIdentity d(m.get());
        type(&d, "ipAddress", "10.1.2.3");
        type(&d, "hostId", "9");
        // The answer must be queued before the click, since the question is asked during it.
        host.answerNo();
        click(&d, "setButton");
        EXPECT_EQ(host.questions(),
                  QStringList{"Changing the IP address will cause the meter to disconnect\n\nDo you wish to continue?"});
        click(&d, "cancelButton");
    }
    EXPECT_TRUE(same(m.info(), before));
    uint32_t back[3] = {};
    ASSERT_TRUE(m->ReadEthernetBlock(back, sizeof back));
    // The values are read from the simulator itself, because comparing the meter object alone
    // would not show a write that had gone out.
    EXPECT_EQ(back[0], eth[0]);
    int32_t ids[2] = {};
    ASSERT_TRUE(m->ReadIdBlock(ids, sizeof ids));
    // The host ID was typed as 9, but No to the address question stops that write too, so the
    // meter still has 1.
    EXPECT_EQ(ids[0], 1);
}

TEST(IdentityDialog, SetGivesTheMeterItsNewIdentityAndKeepsTalkingToIt)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930Plus);
    SimProcess sim;
    ASSERT_TRUE(connectToSim(m, sim, host, QStringLiteral("2930+")));
    CIdentity d(m.get());
    type(&d, "hostId", "12");
    type(&d, "slaveId", "3");
    type(&d, "ipAddress", "10.20.30.40");
    host.answerYes();
    click(&d, "setButton");
    EXPECT_TRUE(host.messages().isEmpty()) << host.messages().join('|').toStdString();
    EXPECT_EQ(m.info().HostID, 12);
    // The object has to change the address it asks along with the meter's host ID. If it kept the
    // old one, the reads below would get no answer.
    EXPECT_EQ(m->meterAddress(), 12);
    // The meter answers to host ID 12 now, and the object asks it there.
    int32_t ids[2] = {};
    ASSERT_TRUE(m->ReadIdBlock(ids, sizeof ids));
    EXPECT_EQ(ids[0], 12);
    EXPECT_EQ(ids[1], 3);
    uint32_t eth[3] = {};
    ASSERT_TRUE(m->ReadEthernetBlock(eth, sizeof eth));
    EXPECT_EQ(ipAddressText(eth[0]), QStringLiteral("10.20.30.40"));
    // A host ID no meter can have is refused before anything is written.
    type(&d, "hostId", "300");
    host.answerYes();
    click(&d, "setButton");
    // Two messages arrive in this order: the reason the address is refused, then the dialog's own
    // report that the ID was not set.
    ASSERT_EQ(host.messages().size(), 2);
    EXPECT_TRUE(host.messages()[0].startsWith("Meter address 300 is not valid"));
    EXPECT_EQ(host.messages()[1], QStringLiteral("Unable to set the Meter ID"));
    // The read still goes to host ID 12, which shows that neither the meter nor the object took
    // over 300.
    ASSERT_TRUE(m->ReadIdBlock(ids, sizeof ids));
    EXPECT_EQ(ids[0], 12);
}

TEST(PlusParDialog, TheDatalogBoxAndTheScheduleReachTheMeterObject)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930Plus);
    CIdentity identity(m.get());
    identity.show();
    // Set up before the click on "plusButton", which waits until this dialog has closed.
    gui::onNextModal([&m](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("2930+ Specific Parameters"));
        EXPECT_TRUE(find<QCheckBox>(d, "datalogOn")->isChecked());   // DatalogSwitch 0
        EXPECT_FALSE(enabled(d, "applyButton"));
        EXPECT_FALSE(shown(d, "getButton"));
        // The box is the switch reversed: checked is 0, so this click unchecks it and stores 1.
        click(d, "datalogOn");
        click(d, "externalMemory");
        type(d, "intervalMinutes", "15");
        click(d, "okButton");
        EXPECT_EQ(m.plus().DatalogSwitch, 1);
        EXPECT_EQ(m.plus().DatalogMemory, 1);
        EXPECT_EQ(m.plus().IntervalMinutes, 15);
    }, &identity);
    click(&identity, "plusButton");
    // Checked again outside the handler. The switch starts at 0, so this fails if the dialog did
    // not open and the handler did not run.
    EXPECT_EQ(m.plus().DatalogSwitch, 1);
}

TEST(PlusParDialog, GetAndSetMoveTheBlockWithoutTheMeterObject)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930Plus);
    SimProcess sim;
    ASSERT_TRUE(connectToSim(m, sim, host, QStringLiteral("2930+")));
    const PlusParams before = m.plus();
    CPlusPar d(m.get());
    type(&d, "intervalHours", "2");
    type(&d, "intervalSeconds", "x30");   // digits only
    EXPECT_EQ(text(&d, "intervalSeconds"), QStringLiteral("30"));
    // "Set" sends what the controls show to the meter and does not store it in the meter object,
    // which is compared below.
    click(&d, "setButton");
    EXPECT_TRUE(host.messages().isEmpty()) << host.messages().join('|').toStdString();
    EXPECT_EQ(host.statusTexts(), (QStringList{"Sending plus parameters to meter", "Ready..."}));
    EXPECT_TRUE(same(m.plus(), before));
    int32_t block[8] = {};
    ASSERT_TRUE(m->ReadPlusBlock(block, sizeof block));
    // Word 3 of the block is the hours and word 5 the seconds of the interval.
    EXPECT_EQ(block[3], 2);
    EXPECT_EQ(block[5], 30);
    // The 7 is typed so that "Get" has something to replace; the 2 that returns can then only come
    // from the meter.
    type(&d, "intervalHours", "7");
    click(&d, "getButton");
    EXPECT_EQ(text(&d, "intervalHours"), QStringLiteral("2"));
    EXPECT_TRUE(same(m.plus(), before));
}

TEST(SetClockDialog, OpensWithThePcTimeAndAfternoonFromNoon)
{
    ScriptedHost host;
    struct Case {
        int hour, minute;
        bool pm;
    };
    // The cases lie around the two edges of the half day: 12:30 is already PM, and 0:30 is AM.
    for (Case c : {Case{13, 5, true}, Case{12, 30, true}, Case{0, 30, false}}) {
        Meter m(ModelCode::M3640);
        CSetClock d(m.get(), at(c.hour, c.minute));
        ASSERT_TRUE(d.opened());
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Set Flowmeter Clock"));
        // The 24-hour form is on, so the hour is shown as it is, 0 and 13 included.
        EXPECT_EQ(find<QSpinBox>(&d, "hours")->value(), c.hour);
        EXPECT_EQ(find<QRadioButton>(&d, "pm")->isChecked(), c.pm) << c.hour;
        EXPECT_EQ(find<QRadioButton>(&d, "am")->isChecked(), !c.pm) << c.hour;
        EXPECT_TRUE(find<QCheckBox>(&d, "use24Hour")->isChecked());
        EXPECT_EQ(find<QComboBox>(&d, "weekday")->currentText(), QStringLiteral("Friday"));
        EXPECT_EQ(find<QComboBox>(&d, "month")->currentText(), QStringLiteral("March"));
        EXPECT_EQ(find<QSpinBox>(&d, "year")->text(), QStringLiteral("2024"));
        EXPECT_FALSE(enabled(&d, "getButton"));   // not connected
        EXPECT_FALSE(enabled(&d, "setButton"));
    }
}

TEST(SetClockDialog, YearWordsAndTheYearSpin)
{
    ScriptedHost host;
    CCommCenter center;
    RecordingMeter m(&center);
    CSetClock d(&m, at(9, 0));
    // The meter's year word has two digits, and the dialog picks the century: 19 becomes 2019 and
    // 95 becomes 1995.
    for (auto [word, shown] : {std::pair{19, 2019}, std::pair{95, 1995}}) {
        m.clock = ClockRecord{0, 1, 2, 3, 4, 5, 6, word, 0, 0};
        click(&d, "getButton");
        EXPECT_EQ(find<QSpinBox>(&d, "year")->value(), shown);
        EXPECT_EQ(find<QComboBox>(&d, "month")->currentText(), QStringLiteral("June"));
        // The same day in June falls on different weekdays in 1995 and 2019. Both show Thursday,
        // so the weekday is taken from the record and not worked out from the date.
        EXPECT_EQ(find<QComboBox>(&d, "weekday")->currentText(), QStringLiteral("Thursday"));
    }
    // One step below the upper limit, so the first arrow reaches 2050 and the second must have no
    // effect.
    find<QSpinBox>(&d, "year")->setValue(2049);
    arrow(&d, "year", true);
    arrow(&d, "year", true);   // stops at 2050
    EXPECT_EQ(find<QSpinBox>(&d, "year")->value(), 2050);
    m.calls.clear();
    click(&d, "setButton");
    // The century is dropped again when writing: 2050 goes out as 50.
    EXPECT_EQ(m.written.year, 50);
    // The meter must be resumed after the clock is written, so the order of the two calls is
    // checked too.
    EXPECT_EQ(m.calls, (QStringList{"SetClock", "ResumeMeter"}));
    EXPECT_EQ(host.messages().last(), QStringLiteral("Flowmeter Clock Set Successfully"));
    // Makes the next SetClock report failure, and the dialog must then not claim that the clock
    // was set.
    m.setOk = false;
    click(&d, "setButton");
    EXPECT_EQ(host.messages().last(), QStringLiteral("Communication failed\n\nFlowmeter Time not set"));
}

TEST(SetClockDialog, TheTwentyFourHourBoxIsTheMetersTwelveHourFlagReversed)
{
    ScriptedHost host;
    CCommCenter center;
    RecordingMeter m(&center);
    CSetClock d(&m, at(13, 5));
    click(&d, "setButton");
    EXPECT_EQ(m.written.twelveHour, 0);   // checked: the 24-hour clock
    EXPECT_EQ(m.written.hours, 13);
    // The afternoon flag is set in the 24-hour form too, where the hour of 13 already says it.
    EXPECT_EQ(m.written.afternoon, 1);
    // Unchecking changes the form but not the time: 13 becomes 1 with PM chosen.
    click(&d, "use24Hour");
    EXPECT_EQ(find<QSpinBox>(&d, "hours")->value(), 1);
    EXPECT_TRUE(find<QRadioButton>(&d, "pm")->isChecked());
    click(&d, "setButton");
    EXPECT_EQ(m.written.twelveHour, 1);
    EXPECT_EQ(m.written.hours, 1);
    EXPECT_EQ(m.written.afternoon, 1);
    // In the 24-hour form "AM" / "PM" move the hour across noon.
    click(&d, "use24Hour");
    // PM adds the twelve hours back, 1 + 12 = 13, so switching there and back loses nothing.
    EXPECT_EQ(find<QSpinBox>(&d, "hours")->value(), 13);
    click(&d, "am");
    EXPECT_EQ(find<QSpinBox>(&d, "hours")->value(), 1);
    // A 12-hour record from the meter shows unchecked.
    m.clock = ClockRecord{0, 0, 30, 12, 1, 2, 3, 24, 1, 0};   // 12:30 AM
    // Get has to turn the box off as well, since the record carries the 12-hour flag.
    click(&d, "getButton");
    EXPECT_FALSE(find<QCheckBox>(&d, "use24Hour")->isChecked());
    EXPECT_EQ(find<QSpinBox>(&d, "hours")->value(), 12);
    EXPECT_TRUE(find<QRadioButton>(&d, "am")->isChecked());
    click(&d, "use24Hour");
    // Twelve in the morning is hour 0, so this case cannot be converted by keeping the hour of an
    // AM time as it is.
    EXPECT_EQ(find<QSpinBox>(&d, "hours")->value(), 0);

    Meter m2930(ModelCode::M2930);
    CSetClock d2930(m2930.get(), at(13, 5));
    EXPECT_FALSE(enabled(&d2930, "use24Hour"));   // its clock registers hold 24-hour time
    EXPECT_TRUE(find<QCheckBox>(&d2930, "use24Hour")->isChecked());
}

TEST(SetClockDialog, TheTwelveHourClockOfThe3640SimulatorRoundTrips)
{
    ScriptedHost host;
    Meter m(ModelCode::M3640);
    SimProcess sim;
    ASSERT_TRUE(connectToSim(m, sim, host, QStringLiteral("3640")));
    CSetClock d(m.get(), QDateTime(QDate(2031, 7, 4), QTime(15, 45, 0)));
    click(&d, "use24Hour");   // the meter's 12-hour mode
    const QString resumed = QStringLiteral("3640 resumed normal operation");
    // Counted before "Set", because connecting may already have produced the same line. The check
    // below asks for one more than this.
    const int resumes = int(sim.stderrText().count(resumed));
    click(&d, "setButton");
    ASSERT_EQ(host.messages(), QStringList{"Flowmeter Clock Set Successfully"});
    // The meter measures again after the transfer.
    EXPECT_TRUE(sim.waitForStderrCount(resumed, resumes + 1));
    // The meter object reads the time back through its own 12-hour rule.
    const QDateTime meterTime = QDateTime::fromSecsSinceEpoch(m->GetMeterTime());
    EXPECT_EQ(meterTime.date(), QDate(2031, 7, 4));
    // The simulator's clock runs on between the write and the read, so a few seconds of difference
    // are allowed.
    EXPECT_NEAR(meterTime.time().secsTo(QTime(15, 45, 0)), 0, 5);
    // Changes the shown minutes so that the 45 checked below must come from the meter and not from
    // the old content.
    find<QSpinBox>(&d, "minutes")->setValue(0);
    click(&d, "getButton");
    EXPECT_FALSE(find<QCheckBox>(&d, "use24Hour")->isChecked());
    EXPECT_EQ(find<QSpinBox>(&d, "hours")->value(), 3);
    EXPECT_EQ(find<QSpinBox>(&d, "minutes")->value(), 45);
    EXPECT_TRUE(find<QRadioButton>(&d, "pm")->isChecked());
}

TEST(VolSetDialog, WritesTheCheckedSectionsInOrderThenResumesA3640)
{
    ScriptedHost host;
    CCommCenter center;
    RecordingMeter m(&center);
    {
        CVolSet d(&m);
        ASSERT_TRUE(d.opened());
        EXPECT_FALSE(shown(&d, "setSection5"));
        EXPECT_FALSE(enabled(&d, "volume1"));
        // Section 3 is checked before section 1 on purpose. The writes must follow the section
        // numbers, not the order of the clicks.
        click(&d, "setSection3");
        click(&d, "setSection1");
        EXPECT_TRUE(enabled(&d, "volume1"));
        type(&d, "volume1", "1500.5");
        type(&d, "volume3", "42");
        click(&d, "okButton");
    }
    // The dialog's sections 1 and 3 are 0 and 2 for the meter. Unchecked sections are not written,
    // and the single resume comes after the last write.
    EXPECT_EQ(m.calls, (QStringList{"SetSectionVolume 0 1500.5", "SetSectionVolume 2 42", "ResumeMeter"}));
    m.calls.clear();
    {
        CVolSet d(&m);
        click(&d, "setSection2");
        type(&d, "volume2", "7");
        click(&d, "cancelButton");
    }
    // Not even ResumeMeter is called after Cancel, as nothing was written.
    EXPECT_TRUE(m.calls.isEmpty());
}

TEST(VolSetDialog, The2930OffersFiveSectionsAgainstTheSimulator)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    SimProcess sim;
    ASSERT_TRUE(connectToSim(m, sim, host, QStringLiteral("2930")));
    CVolSet d(m.get());
    EXPECT_TRUE(shown(&d, "setSection5"));
    SectionParams fifth{};
    ASSERT_TRUE(m->GetSectionParams(&fifth, sizeof fifth, 4, true));
    // The fifth section is first given a volume of 99, so that the 0 read back at the end proves
    // the empty edit was written and not skipped.
    fifth.SectionVolume = 99.0f;
    ASSERT_TRUE(m->SetSectionParams(&fifth, sizeof fifth, 4, true));
    click(&d, "setSection5");
    type(&d, "volume5", "");   // empty: 0
    click(&d, "setSection1");
    type(&d, "volume1", "2500");
    click(&d, "okButton");
    EXPECT_TRUE(host.messages().isEmpty());
    // The section's live total restarts there, and the register holds the value.
    ASSERT_TRUE(m->Poll(false));
    // The live total may have moved on from 2500 by the time of the poll, so it is compared with a
    // margin of 5.
    EXPECT_NEAR(m->GetSectionVolume(0), 2500.0f, 5.0f);
    SectionParams s{};
    // Read from the meter again, at index 4 for section 5.
    ASSERT_TRUE(m->GetSectionParams(&s, sizeof s, 4, true));
    EXPECT_EQ(s.SectionVolume, 0.0f);
}
