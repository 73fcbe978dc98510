/*
 * Shows one analog output at a time over working copies of the meter's records. readBack carries
 * the widgets into m_outputs and m_plusParams and showOutput carries them the other way; only
 * storeAll and a send pass them on to the meter.
 */
#pragma once
// "Analog Output Channel %d": the eight OutputParams records and, for a
// 2930+, each output's two fine adjustment words of PlusParams.
#include "dialogs/channel_rules.h"
#include "params/records.h"

#include <QDialog>
#include <array>

class CMeter;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CAnaOutPar : public QDialog {
    Q_OBJECT
public:
    CAnaOutPar(CMeter* meter, QWidget* parent = nullptr);
    // False when the constructor was given no meter.
    bool opened() const { return m_opened; }
    static bool run(CMeter* meter, QWidget* parent);

    int currentOutput() const { return m_current; }
    void accept() override;

private:
    void chooseOutput(int output);
    void showOutput();
    void readBack();
    void storeAll();
    void transfer(bool send);
    void changed();
    void setOnError(std::optional<outrules::OnError> choice);

    // Not owned; null only when opened() is false.
    CMeter* m_meter = nullptr;
    bool m_plus = false;
    bool m_opened = false;
    bool m_initialized = false;
    // True until the first chooseOutput is done, as the widgets hold nothing to read back before
    // it.
    bool m_firstChoice = true;
    bool m_filling = false;
    int m_current = 0;
    std::array<OutputParams, OutputCount> m_outputs{};
    PlusParams m_plusParams{};
    MeterInfo m_info{};
    // Texts last put into the edits, which EditsOf falls back on.
    outrules::OutputEdits m_shown;

    std::array<QRadioButton*, OutputCount> m_outputRadios{};
    QButtonGroup* m_outputGroup;
    QComboBox* m_source;
    QComboBox* m_variable;
    QLineEdit* m_ma4;
    QLineEdit* m_ma20;
    QCheckBox* m_override;
    QLabel* m_overrideLabel;
    QLineEdit* m_overrideValue;
    QButtonGroup* m_errorGroup;
    std::array<QRadioButton*, 3> m_errorRadios{};
    QLabel* m_fine4Label;
    QLineEdit* m_fine4;
    QLabel* m_fine20Label;
    QLineEdit* m_fine20;
    QPushButton* m_send;
    QPushButton* m_receive;
    QPushButton* m_apply;
};
