#pragma once
// "Set Flowmeter Clock": a ClockRecord filled from the PC's clock, read from
// ("Get Meter Time") or written to ("Set Meter Time") the meter.
#include "dialogs/clock_rules.h"

#include <QDialog>

class CMeter;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

class CSetClock : public QDialog {
    Q_OBJECT
public:
    // `now` fills the record (the PC's local time when not given).
    CSetClock(CMeter* meter, const QDateTime& now = QDateTime::currentDateTime(), QWidget* parent = nullptr);
    bool opened() const { return m_opened; }
    static void run(CMeter* meter, QWidget* parent);

    const ClockRecord& record() const { return m_record; }

private:
    void showRecord();
    clockrules::ClockView view() const;
    void formChanged(bool use24Hour);
    void hourChanged();
    void noonChosen(bool pm);
    void getTime();
    void setTime();
    void resume();

    CMeter* m_meter = nullptr;
    bool m_opened = false;
    bool m_filling = false;
    bool m_clockHas12Hour = true;
    ClockRecord m_record{};

    QSpinBox* m_year;
    QComboBox* m_month;
    QComboBox* m_weekday;
    QSpinBox* m_day;
    QSpinBox* m_hours;
    QSpinBox* m_minutes;
    QSpinBox* m_seconds;
    QCheckBox* m_use24;
    QRadioButton* m_am;
    QRadioButton* m_pm;
    QPushButton* m_get;
    QPushButton* m_set;
};
