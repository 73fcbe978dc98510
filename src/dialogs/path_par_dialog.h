#pragma once
// The path dialog ("Flowmeter Path One" .. "Flowmeter Path Ten"): the ten
// PathParams records, one path at a time, limited to the paths of the mask
// it was opened with. A path's frequency and signal delay come from the
// transducer chosen in the list of transducers.set.
#include "dialogs/path_rules.h"
#include "dialogs/transducer_list.h"
#include "params/records.h"

#include <QDialog>
#include <array>

class CMeter;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CPathPar : public QDialog {
    Q_OBJECT
public:
    CPathPar(CMeter* meter, int32_t pathMask, QWidget* parent = nullptr);
    bool opened() const { return m_opened; }
    static bool run(CMeter* meter, int32_t pathMask, QWidget* parent);

    int currentPath() const { return m_current; }
    void accept() override;

private:
    void fillTransducers(int select);
    void showPath();
    pathrules::PathEdits edits() const;
    bool keepCurrent();
    void choosePath(int path);
    bool storeAll();
    void transfer(bool send);
    void showTransducerTexts();
    void editTransducer();
    void newTransducer();

    CMeter* m_meter = nullptr;
    Family m_family = Family::F2930;
    int32_t m_mask = 0;
    bool m_opened = false;
    bool m_initialized = false;
    int m_current = 0;
    std::array<PathParams, PathCount> m_paths{};
    SystemParams m_sys{};
    MeterInfo m_info{};
    TransducerListFile m_list;
    QVector<TransducerEntry> m_entries;
    bool m_listDamaged = false;
    pathrules::PathEdits m_shown;

    std::array<QRadioButton*, PathCount> m_radios{};
    QButtonGroup* m_pathGroup;
    QLineEdit* m_length;
    QLineEdit* m_angle;
    QLineEdit* m_weight;
    QLineEdit* m_elevation;
    QLineEdit* m_maxBad;
    QLineEdit* m_maxChange;
    QLineEdit* m_maxVelocity;
    QComboBox* m_transducer;
    QLabel* m_frequencyText;
    QLabel* m_delayText;
    QPushButton* m_edit;
    QPushButton* m_new;
    QPushButton* m_send;
    QPushButton* m_receive;
    QPushButton* m_apply;
};
