#pragma once
// "Binary to CSV Translation" (CTranslate): a 2930 binary log into a CSV
// data set, the choices made in "2930 Datalog Extraction". The work is
// CBinTranslation's; the dialog shows its five text lines.
//
//   CTranslate::run(&meterAdapter, parent);
#include "datalog/bin_translation.h"
#include "datalog/log_meter.h"

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

class CTranslate : public QDialog {
    Q_OBJECT
public:
    // Modal; "A flowmeter type must be chosen first" without a meter (the
    // meter is not otherwise used).
    static void run(LogMeter* meter, QWidget* parent);

    explicit CTranslate(QWidget* parent);

    void chooseInput();
    void changeDestination();
    void beginTranslation();

    // Close and Escape wait while a translation runs.
    void reject() override;

    CBinTranslation& translation() { return m_translation; }
    // The five lines: input, destination, records, progress, result.
    QLabel* line(int i) const { return m_lines[size_t(i)]; }

private:
    CBinTranslation m_translation;
    std::array<QLabel*, 5> m_lines{};
    QPushButton* m_input = nullptr;
    QPushButton* m_destination = nullptr;
    QPushButton* m_begin = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_help = nullptr;
    bool m_running = false;
};
