#pragma once
// "Section Parameters": every SectionParams record of the meter, one section
// at a time, with the sections' "Use Manning" words of MeterInfo. Opens the
// path dialog for the section's paths and the level dialog for its level
// inputs.
#include "params/records.h"

#include <QDialog>
#include <array>
#include <vector>

class CMeter;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class CSectPar : public QDialog {
    Q_OBJECT
public:
    CSectPar(CMeter* meter, QWidget* parent = nullptr);
    bool opened() const { return m_opened; }
    // Modal run; true when it ended with OK.
    static bool run(CMeter* meter, QWidget* parent);

    int currentSection() const { return m_current; }
    void accept() override;

private:
    enum Field {
        PipeArea, BottomFrict, MinSubmersion, TopWeight, LowFlowCutoff, TempCorrection, ManningN, ManningSlope,
        ManningMax, ManualLevel, LevelFull, LowLevel, Volume, FieldCount
    };
    void showSection();
    void readBack();
    void applyEnabling();
    void chooseSection(int section);
    bool useManning() const;
    void setUseManning(bool on);
    void storeAll();
    void transfer(bool send);
    void layers();
    void changed();

    CMeter* m_meter = nullptr;
    ModelCode m_model = ModelCode::M2930;
    int m_sectionCount = 5;
    bool m_opened = false;
    bool m_initialized = false;
    bool m_filling = false;
    int m_current = -1;
    std::vector<SectionParams> m_sections;
    // "Use Manning" of the sections that have no word for it in MeterInfo.
    std::vector<bool> m_localManning;
    SystemParams m_sys{};
    MeterInfo m_info{};

    std::array<QLineEdit*, FieldCount> m_edits{};
    std::array<QLabel*, FieldCount> m_labels{};
    std::array<QLineEdit*, LayerCount> m_widths{};
    std::array<QLineEdit*, LayerCount> m_elevations{};
    std::array<QLabel*, LayerCount> m_rowLabels{};
    std::array<QCheckBox*, PathCount> m_pathBoxes{};
    std::array<QCheckBox*, MaxLevels> m_levelBoxes{};
    std::array<QRadioButton*, MaxSections> m_sectionRadios{};
    QButtonGroup* m_sectionGroup;
    QButtonGroup* m_integrationGroup;
    QRadioButton* m_trapezoidal;
    QRadioButton* m_pipeIntegration;
    QCheckBox* m_learn;
    QCheckBox* m_manualOverride;
    QCheckBox* m_useManning;
    QSpinBox* m_minGoodPaths;
    QSpinBox* m_layers;
    QLabel* m_layersLabel;
    QPushButton* m_pathConfigure;
    QPushButton* m_levelConfigure;
    QPushButton* m_layersButton;
    QPushButton* m_send;
    QPushButton* m_receive;
    QPushButton* m_apply;
};
