#pragma once
// "2930+ Specific Parameters": the data-logger words of PlusParams (switch,
// memory, log schedule). Get and Set move the Plus block's first eight words
// between the dialog and the meter without touching the meter object.
#include "params/records.h"

#include <QDialog>

class CMeter;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CPlusPar : public QDialog {
    Q_OBJECT
public:
    CPlusPar(CMeter* meter, QWidget* parent = nullptr);
    bool opened() const { return m_opened; }
    static bool run(CMeter* meter, QWidget* parent);

    void accept() override;

private:
    void showRecord();
    void readBack();
    void apply();
    void changed();
    void get();
    void set();

    CMeter* m_meter = nullptr;
    bool m_opened = false;
    bool m_changed = false;
    PlusParams m_plus{};

    QCheckBox* m_datalogOn;
    QRadioButton* m_internal;
    QRadioButton* m_external;
    QLineEdit* m_hours;
    QLineEdit* m_minutes;
    QLineEdit* m_seconds;
    QPushButton* m_get;
    QPushButton* m_set;
    QPushButton* m_apply;
};
