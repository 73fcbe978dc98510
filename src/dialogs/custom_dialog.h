#pragma once
// "Custom Scale Factor Entry": adds or edits one entry of the flow and
// volume scale lists (scaling.set) or of the transducer list
// (transducers.set). The dialog ends accepted only when it wrote the entry.
#include <QDialog>

class QLabel;
class QLineEdit;

class CCustomDlg : public QDialog {
    Q_OBJECT
public:
    enum Mode { NewFlow = 0, NewVolume = 1, NewTransducer = 2, EditTransducer = 3, EditFlow = 4, EditVolume = 5 };

    // `file` is the list file of the mode; numbers count from 1.
    CCustomDlg(Mode mode, const QString& file, int englishMetric, int flow, int volume, int transducer,
               QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    // The number of the transducer entry written (NewTransducer, EditTransducer).
    int transducer() const { return m_transducer; }

    void accept() override;

private:
    bool scaleMode() const { return m_mode != NewTransducer && m_mode != EditTransducer; }
    bool write();

    Mode m_mode;
    QString m_file;
    int m_englishMetric;
    int m_flow;
    int m_volume;
    int m_transducer;
    bool m_changed = false;
    // Which edits were typed in: an edited entry keeps what was not (the
    // shown texts are rounded).
    bool m_typed[3] = {false, false, false};
    QLabel* m_heading;
    QLineEdit* m_first;
    QLineEdit* m_second;
    QLineEdit* m_third;
    QLabel* m_thirdLabel;
};
