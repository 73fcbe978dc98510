#pragma once
// CGraphDataSelect, "Data Selection": the operator ticks which of the 74
// graph variables go on the left ("Left Axis", group 0) and the right axis
// ("Right Axis", group 1). One set of boxes shows the group chosen by the two
// buttons. A historical data set is qualified first: only the variables it
// holds values for are enabled. OK stores both groups' words in the settings
// ("Graph\Data"), which the graph windows then read.
//
//   GraphSelectOptions o;
//   o.meter = &meter; o.caption = "Real Time Data Selection";
//   o.skipQualification = true; o.startEmpty = true; o.allowed = kAllowEverything;
//   if (CGraphDataSelect::run(o, this) == QDialog::Accepted) ...
#include "datalog/data_set.h"
#include "graphs/graph_selection.h"

#include <QDialog>
#include <QString>
#include <array>

class CMeter;
class QCheckBox;
class QPushButton;

struct GraphSelectOptions {
    CMeter* meter = nullptr;
    DataSetKind kind = DataSetKind::Legacy;  // Csv selects the CSV qualification
    QString folder;                          // what qualification examines
    QString caption;                         // the title once the dialog is up
    bool skipQualification = false;
    bool startEmpty = false;
    AllowedWords allowed;
    int group = 0;
    QString settingsFile;  // empty: the application's settings file
};

class CGraphDataSelect : public QDialog {
    Q_OBJECT
public:
    // Modal; "A flowmeter type must be chosen first" (and Rejected) without a meter.
    static int run(const GraphSelectOptions& options, QWidget* parent);

    CGraphDataSelect(const GraphSelectOptions& options, QWidget* parent);
    ~CGraphDataSelect() override;

    int shownGroup() const { return m_group; }
    const GraphSelection& selection() const { return m_selection; }
    const AllowedWords& allowed() const { return m_options.allowed; }
    QCheckBox* box(int k) const { return m_boxes[size_t(k)]; }

    // The buttons' actions.
    void showGroup(int group);
    void accept() override;

private:
    void initialise();
    void showWords();
    void readBoxes();

    GraphSelectOptions m_options;
    GraphSelection m_selection;
    int m_group = 0;
    std::array<QCheckBox*, kGraphVariables> m_boxes{};
    QPushButton* m_left = nullptr;
    QPushButton* m_right = nullptr;
};
