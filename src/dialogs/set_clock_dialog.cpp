/*
 * Shows a clock record in a form and moves it to and from the meter. showRecord() turns m_record
 * into a ClockView and fills the controls; view() collects them again, and setTime() merges that
 * view into m_record before sending it. The hour, the AM/PM radios and the 24-hour box depend on
 * one another, so their handlers keep them in step, and m_filling mutes the handlers of the hour
 * and the box while code sets the controls.
 */
#include "dialogs/set_clock_dialog.h"
#include "dialogs/dialog_controls.h"
#include "meter/meter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace clockrules;

CSetClock::CSetClock(CMeter* meter, const QDateTime& now, QWidget* parent) : QDialog(parent), m_meter(meter)
{
    setObjectName(QStringLiteral("SetClockDialog"));
    setWindowTitle(QStringLiteral("Set Flowmeter Clock"));

    m_year = dlgui::Spin({kYearLow, kYearHigh}, QStringLiteral("year"), this);
    m_year->setGroupSeparatorShown(false);
    m_month = dlgui::List(dlg::Choices::months(), QStringLiteral("month"), this);
    m_weekday = dlgui::List(dlg::Choices::weekdays(), QStringLiteral("weekday"), this);
    m_day = dlgui::Spin({1, 31}, QStringLiteral("day"), this);
    m_hours = dlgui::Spin({0, 23}, QStringLiteral("hours"), this);
    m_minutes = dlgui::Spin({0, 59}, QStringLiteral("minutes"), this);
    m_seconds = dlgui::Spin({0, 59}, QStringLiteral("seconds"), this);
    m_use24 = new QCheckBox(QStringLiteral("Use 24 Hour Clock"), this);
    m_use24->setObjectName(QStringLiteral("use24Hour"));
    m_am = dlgui::Radio(QStringLiteral("AM"), QStringLiteral("am"), this);
    m_pm = dlgui::Radio(QStringLiteral("PM"), QStringLiteral("pm"), this);
    auto* noon = new QButtonGroup(this);
    noon->addButton(m_am, 0);
    noon->addButton(m_pm, 1);
    m_get = dlgui::Button(QStringLiteral("Get Meter Time"), QStringLiteral("getButton"), this);
    m_set = dlgui::Button(QStringLiteral("Set Meter Time"), QStringLiteral("setButton"), this);
    auto* close = dlgui::Button(QStringLiteral("Close"), QStringLiteral("closeButton"), this);
    auto* help = dlgui::HelpButton(QStringLiteral("set_clock"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(dlgui::Label(QStringLiteral("Day of the Week"), this), 0, 0);
    grid->addWidget(m_weekday, 0, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("Month"), this), 1, 0);
    grid->addWidget(m_month, 1, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("Day"), this), 2, 0);
    grid->addWidget(m_day, 2, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("Year"), this), 3, 0);
    grid->addWidget(m_year, 3, 1);
    auto* time = new QHBoxLayout;
    time->addWidget(m_hours);
    time->addWidget(dlgui::Label(QStringLiteral(":"), this));
    time->addWidget(m_minutes);
    time->addWidget(dlgui::Label(QStringLiteral(":"), this));
    time->addWidget(m_seconds);
    time->addWidget(m_am);
    time->addWidget(m_pm);
    grid->addWidget(dlgui::Label(QStringLiteral("Time"), this), 4, 0);
    grid->addLayout(time, 4, 1);
    grid->addWidget(m_use24, 5, 1);
    auto* buttons = dlgui::ButtonRow({m_get, m_set, help}, {close});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Connected ahead of the meter check, unlike the other handlers, which need a meter.
    connect(close, &QPushButton::clicked, this, &CSetClock::accept);

    if (!meter) {
        host().message(dlg::kNoMeterType);
        return;
    }
    // The 2930 family's clock registers hold 24-hour time only.
    m_clockHas12Hour = meter->modelCode() == int(ModelCode::M3640);
    // For a meter other than the 3640 the box stays disabled, and showRecord() keeps it checked by
    // converting the view to the 24-hour form.
    m_use24->setEnabled(m_clockHas12Hour);
    m_record = FromLocalTime(now);
    showRecord();
    m_opened = true;

    connect(m_use24, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            formChanged(on);
    });
    connect(m_hours, &QSpinBox::valueChanged, this, [this] {
        if (!m_filling)
            hourChanged();
    });
    // idClicked comes from the user's clicks and not from setChecked(), so the radios set by
    // hourChanged() do not lead back into noonChosen().
    connect(noon, &QButtonGroup::idClicked, this, [this](int id) { noonChosen(id == 1); });
    connect(m_get, &QPushButton::clicked, this, &CSetClock::getTime);
    connect(m_set, &QPushButton::clicked, this, &CSetClock::setTime);
}

void CSetClock::run(CMeter* meter, QWidget* parent)
{
    CSetClock dialog(meter, QDateTime::currentDateTime(), parent);
    if (dialog.opened())
        dialog.exec();
}

// Needs a meter, since it asks for the connection. It runs at opening and after a successful read,
// and the Get and Set buttons are refreshed with the values.
void CSetClock::showRecord()
{
    ClockView v = ViewOf(m_record);
    if (!m_clockHas12Hour)
        SwitchForm(v, true);
    m_filling = true;
    m_year->setValue(v.year);
    m_month->setCurrentIndex(v.monthIndex);
    m_weekday->setCurrentIndex(v.weekdayIndex);
    m_day->setValue(v.day);
    // The range goes first because a spin box clamps setValue() to its range: with 1 to 12 still
    // in force, an hour of 15 would end up as 12.
    m_hours->setRange(v.use24Hour ? 0 : 1, v.use24Hour ? 23 : 12);
    m_hours->setValue(v.hours);
    m_minutes->setValue(v.minutes);
    m_seconds->setValue(v.seconds);
    (v.pm ? m_pm : m_am)->setChecked(true);
    m_use24->setChecked(v.use24Hour);
    m_filling = false;
    const bool connected = m_meter->IsConnected();
    m_get->setEnabled(connected);
    m_set->setEnabled(connected);
}

ClockView CSetClock::view() const
{
    ClockView v;
    v.year = m_year->value();
    v.monthIndex = m_month->currentIndex();
    v.weekdayIndex = m_weekday->currentIndex();
    v.day = m_day->value();
    v.hours = m_hours->value();
    v.minutes = m_minutes->value();
    v.seconds = m_seconds->value();
    v.use24Hour = m_use24->isChecked();
    v.pm = m_pm->isChecked();
    return v;
}

void CSetClock::formChanged(bool use24Hour)
{
    ClockView v = view();
    // The box has already switched when toggled arrives, while the hour and the radios still hold
    // the old form. The view is therefore marked with the opposite of the new state before it is
    // converted.
    v.use24Hour = !use24Hour;
    SwitchForm(v, use24Hour);
    // Narrowing the range can change the hour by itself, from 15 to 12 for example; hourChanged()
    // must not react to that intermediate value.
    m_filling = true;
    m_hours->setRange(use24Hour ? 0 : 1, use24Hour ? 23 : 12);
    m_hours->setValue(v.hours);
    (v.pm ? m_pm : m_am)->setChecked(true);
    m_filling = false;
}

void CSetClock::hourChanged()
{
    // In the 24-hour form the hour says whether it is afternoon.
    if (m_use24->isChecked())
        (m_hours->value() >= 12 ? m_pm : m_am)->setChecked(true);
}

// In the 24-hour form a click on AM or PM moves the hour by 12: 9 becomes 21 on PM, and 12 becomes
// 0 on AM. An hour already in the chosen half stays. In the 12-hour form the radio alone carries
// the information, so the hour is left as it is.
void CSetClock::noonChosen(bool pm)
{
    if (!m_use24->isChecked())
        return;
    const int h = m_hours->value();
    if (pm && h < 12)
        m_hours->setValue(h + 12);
    else if (!pm && h >= 12)
        m_hours->setValue(h - 12);
}

void CSetClock::getTime()
{
    // The meter's answer goes into a copy, so a failed read leaves m_record and the form as they
    // were.
    ClockRecord r = m_record;
    const bool ok = m_meter->GetClock(&r, sizeof r);
    // Comes before the result is tested, so the meter is also resumed after a failed transfer and
    // before a message is shown.
    resume();
    if (!ok) {
        host().message(kGetFailed);
        return;
    }
    m_record = r;
    showRecord();
}

void CSetClock::setTime()
{
    // Fields are merged into the existing record rather than into a new one. After a failed send
    // m_record keeps the form's values, so the next attempt starts from them.
    ReadBack(view(), m_record);
    const bool ok = m_meter->SetClock(&m_record, sizeof m_record);
    resume();
    host().message(ok ? kSetOk : kSetFailed);
}

void CSetClock::resume()
{
    // A 3640 stops measuring for any transfer until it is told to resume.
    if (m_meter->modelCode() == int(ModelCode::M3640))
        m_meter->ResumeMeter();
}
