#pragma once
// "System Parameters": the meter's SystemParams and some words of its
// MeterInfo, with the flow and volume scales picked from scaling.set. The
// hub from which the output, relay, section and identity dialogs open.
// Edits reach the meter object on Apply, OK and before a sub-dialog, and
// the meter only through Send.
#include "dialogs/scale_list.h"
#include "dialogs/system_rules.h"
#include "params/records.h"

#include <QDialog>

class CMeter;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class CSysPar : public QDialog {
    Q_OBJECT
public:
    CSysPar(CMeter* meter, QWidget* parent = nullptr);

    // False when the dialog could not open (no meter, records not readable);
    // the message was shown.
    bool opened() const { return m_opened; }
    // Runs the dialog modally over `parent`.
    static void run(CMeter* meter, QWidget* parent);

    void accept() override;

private:
    bool fill(bool fromMeter);
    bool store(bool toMeter);
    void fillFlowList(std::optional<int> select, bool runLookup);
    void fillVolumeList(std::optional<int> select, bool runLookup);
    ScaleListFile scaleList() const;
    int englishMetric() const;
    void changed();
    void unitsChosen(int englishMetric);
    void flowChosen();
    void newFlow();
    void newVolume();
    void editFlow();
    void editVolume();
    void transfer(bool send);
    void subDialog(const std::function<bool()>& run);
    void updateScaleButtons();

    CMeter* m_meter = nullptr;
    ModelCode m_model = ModelCode::M2930;
    bool m_opened = false;
    bool m_filling = false;
    bool m_autoStoreTouched = false;
    QString m_scalingFile;
    SystemParams m_sys{};
    MeterInfo m_info{};
    sysrules::SystemView m_filled;
    QVector<ScaleEntry> m_flows;
    QVector<ScaleEntry> m_volumes;

    QButtonGroup* m_typeGroup;
    QButtonGroup* m_unitsGroup;
    QRadioButton* m_pipe;
    QRadioButton* m_compound;
    QRadioButton* m_english;
    QRadioButton* m_metric;
    QLabel* m_rs232Label;
    QComboBox* m_rs232;
    QCheckBox* m_autoStore;
    QComboBox* m_flowList;
    QComboBox* m_volumeList;
    QPushButton* m_flowNew;
    QPushButton* m_flowEdit;
    QPushButton* m_volumeNew;
    QPushButton* m_volumeEdit;
    QComboBox* m_analogOut;
    QSpinBox* m_numAccum;
    QLineEdit* m_repRate;
    QComboBox* m_clock;
    QComboBox* m_avgPeriod;
    QComboBox* m_detection;
    QComboBox* m_displayUnits;
    QSpinBox* m_sections;
    QLabel* m_isLabel;
    QComboBox* m_isMode;
    QLabel* m_idLabel;
    QLineEdit* m_flowMeterId;
    QLabel* m_firmware;
    QPushButton* m_outputs;
    QPushButton* m_relays;
    QPushButton* m_sectionButton;
    QPushButton* m_more;
    QPushButton* m_send;
    QPushButton* m_receive;
    QPushButton* m_apply;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
