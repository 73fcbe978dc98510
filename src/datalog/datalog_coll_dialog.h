#pragma once
// "Retrieve Data Log File" (CDatalogColl): reads a 3640 meter's log
// directory, then downloads all its blocks or the most recent ones into a
// new data set below the data root or appends them to an existing one. The
// work is CLogRetrieval's; the dialog holds its choices and keeps every
// control but "Cancel" disabled while blocks are read.
//
//   CDatalogColl::run(&meterAdapter, parent);
#include "datalog/log_meter.h"
#include "datalog/log_retrieval.h"

#include <QDialog>
#include <QSpinBox>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The "Most Recent Blocks" number: a step past the number of blocks is refused.
class CBlockSpin : public QSpinBox {
    Q_OBJECT
public:
    explicit CBlockSpin(QWidget* parent);
    void setBlocks(int blocks) { m_blocks = blocks; }
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_blocks = 0;
};

class CDatalogColl : public QDialog {
    Q_OBJECT
public:
    static void run(LogMeter* meter, QWidget* parent);

    CDatalogColl(LogMeter& meter, QWidget* parent);
    ~CDatalogColl() override;

    void retrieveDirectory();
    void retrieveData();
    void cancelTransfer();
    // "Append to Exsting" clicked: the folder chooser, whatever the box shows.
    void appendClicked();

    CLogRetrieval& retrieval() { return m_retrieval; }
    QString folder() const { return m_retrieval.folder(); }
    bool busy() const { return m_busy; }

    // Close and Escape wait while blocks are read.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateControls();
    void nameEdited();
    void nameFinished();
    void showDirectory();
    void setBusy(bool busy);

    CLogRetrieval m_retrieval;
    bool m_busy = false;
    bool m_nameChanged = false;

    QGroupBox* m_fileBox = nullptr;
    QRadioButton* m_temporary = nullptr;
    QRadioButton* m_main = nullptr;
    QGroupBox* m_howBox = nullptr;
    QRadioButton* m_recent = nullptr;
    QRadioButton* m_all = nullptr;
    QGroupBox* m_partialBox = nullptr;
    QPushButton* m_directory = nullptr;
    QLabel* m_summary = nullptr;
    CBlockSpin* m_spin = nullptr;
    QCheckBox* m_append = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QCheckBox* m_confirm = nullptr;
    QPushButton* m_retrieve = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_help = nullptr;
};
