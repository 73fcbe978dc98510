#pragma once
// "Datalog Setup" (CDatalogPar): the 3640 meter's data logger, one file at a
// time, with the memory capacity of the choice; and "2930 Datalog
// Extraction" (CDatalogExtract), the same form without the logger-only
// controls, choosing what a binary log translation keeps.
//
//   CDatalogPar::run(&meterAdapter, parent);      // modal
//   CDatalogExtract x(parent); x.setPresets(...); if (x.exec()) x.choice();
#include "datalog/bin_translation.h"
#include "datalog/log_meter.h"
#include "datalog/logger_settings.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The controls of the form both dialogs show.
class CDatalogForm : public QWidget {
    Q_OBJECT
public:
    explicit CDatalogForm(QWidget* parent);

    QGroupBox* filesBox = nullptr;
    QRadioButton* temporary = nullptr;
    QRadioButton* main = nullptr;
    QCheckBox* logStatus = nullptr;
    QCheckBox* logParameters = nullptr;
    QCheckBox* circularStop = nullptr;
    QSpinBox* hours = nullptr;
    QSpinBox* minutes = nullptr;
    QSpinBox* seconds = nullptr;
    std::array<QCheckBox*, kExtractSections> sections{};
    std::array<QCheckBox*, kLogPaths> paths{};
    std::array<QCheckBox*, logvar::kCount> variables{};
    QLabel* capacity = nullptr;

    int32_t variablesWord() const;
    void setVariablesWord(int32_t word);
    // Ticked section boxes 1..count and path boxes in a channel word whose
    // paths start at bit `pathShift`.
    int32_t channelWord(int sectionCount, int pathShift) const;
    void setChannelWord(int32_t word, int sectionCount, int pathShift);
    // The interval edits' total in seconds.
    int64_t intervalSeconds() const;
    // Hides the files, "Log Parameters", "Stop logging ..." and the capacity line.
    void hideLoggerControls();

signals:
    // Any box, radio button or interval edit changed.
    void changed();
};

class CDatalogPar : public QDialog {
    Q_OBJECT
public:
    // Modal; "A flowmeter type must be chosen first" without a meter.
    static void run(LogMeter* meter, QWidget* parent);

    CDatalogPar(LogMeter& meter, QWidget* parent);

    void getMeterSetup();
    void sendMeterSetup();
    // OK: stores and sends when something changed.
    void accept() override;

    const DatalogParams& record() const { return m_record; }
    bool modified() const { return m_modified; }
    QString capacityText() const;
    CDatalogForm* form() const { return m_form; }
    // The file the controls stand for: the radio buttons.
    LogFile chosenFile() const;

private:
    void load();         // the record into the controls, no change counted
    void store();        // the controls into the record's words of the chosen file
    void recompute();
    // SetDatalogParams with the messages of a failure; true when done or declined.
    bool send();

    LogMeter& m_meter;
    DatalogParams m_record{};
    CDatalogForm* m_form = nullptr;
    QPushButton* m_get = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    bool m_loading = true;
    bool m_modified = false;
};

class CDatalogExtract : public QDialog {
    Q_OBJECT
public:
    explicit CDatalogExtract(QWidget* parent);

    // The translation's current choices; ticked when either word is not 0.
    void setPresets(bool logStatus, int32_t channels, int32_t variables);
    // Values chosen (0 refuses the translation).
    int count() const { return m_count; }
    // What OK stored.
    const CBinTranslation::Choice& choice() const { return m_choice; }
    void accept() override;
    CDatalogForm* form() const { return m_form; }

private:
    void recount();

    CDatalogForm* m_form = nullptr;
    CBinTranslation::Choice m_choice;
    int m_count = 0;
};
