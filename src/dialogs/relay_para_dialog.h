#pragma once
// "Settings for Relay #%d": the sixteen RelayParams records of the contact
// closures, one relay at a time. Stepping to another relay while Apply is
// enabled stores all of them in the meter object.
#include "dialogs/channel_rules.h"
#include "params/records.h"

#include <QDialog>
#include <array>

class CMeter;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
namespace dlgui { class StepSpin; }

class CRelayPara : public QDialog {
    Q_OBJECT
public:
    CRelayPara(CMeter* meter, QWidget* parent = nullptr);
    bool opened() const { return m_opened; }
    static bool run(CMeter* meter, QWidget* parent);

    int currentRelay() const { return m_current; }
    void accept() override;

private:
    void showRelay();
    void readBack();
    void storeRelays();
    void applyEnabling();
    void step(int direction);
    void transfer(bool send);
    void changed();

    CMeter* m_meter = nullptr;
    bool m_opened = false;
    bool m_initialized = false;
    bool m_filling = false;
    int m_current = -1;
    std::array<RelayParams, RelayCount> m_relays{};

    dlgui::StepSpin* m_relay;
    QComboBox* m_function;
    QLabel* m_assignLabel;
    QComboBox* m_assign;
    QLabel* m_thresholdLabel;
    QLineEdit* m_threshold;
    QLabel* m_delayLabel;
    QSpinBox* m_delay;
    QLabel* m_cyclesLabel;
    QLabel* m_contactsLabel;
    QComboBox* m_polarity;
    QLabel* m_energizedLabel;
    QPushButton* m_send;
    QPushButton* m_receive;
    QPushButton* m_apply;
};
