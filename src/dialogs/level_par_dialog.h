#pragma once
// The level input dialog ("Channel One Level Parameters" ..): the LevelParams
// records of the 4-20 mA inputs, one channel at a time, limited to the
// channels of the mask it was opened with.
#include "dialogs/channel_rules.h"
#include "params/records.h"

#include <QDialog>
#include <array>

class CMeter;
class QLineEdit;
class QPushButton;
class QSpinBox;
namespace dlgui { class StepSpin; }

class CLevelPar : public QDialog {
    Q_OBJECT
public:
    CLevelPar(CMeter* meter, int32_t levelMask, QWidget* parent = nullptr);
    bool opened() const { return m_opened; }
    static bool run(CMeter* meter, int32_t levelMask, QWidget* parent);

    int currentChannel() const { return m_current; }
    void accept() override;

private:
    void showChannel();
    void readBack();
    void step(int direction);
    void storeAll();
    void transfer(bool send);
    void changed();

    CMeter* m_meter = nullptr;
    int32_t m_mask = 0;
    int m_channels = 8;
    bool m_opened = false;
    bool m_initialized = false;
    bool m_filling = false;
    int m_current = 0;
    std::array<LevelParams, MaxLevels> m_levels{};
    levelrules::LevelEdits m_shown;

    dlgui::StepSpin* m_channel;
    QLineEdit* m_ma4;
    QLineEdit* m_ma20;
    QLineEdit* m_minmA;
    QLineEdit* m_resistor;
    QSpinBox* m_filter;
    QPushButton* m_send;
    QPushButton* m_receive;
    QPushButton* m_apply;
    QPushButton* m_ok;
};
