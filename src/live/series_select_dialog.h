#pragma once
// CSeriesSelect, "Historical Data Selection": lists the data sets under the
// data root with their time spans, lets the operator browse for another one
// and opens the chosen one, in the record view ("Go") or in the historical
// graph ("Plot Data", through the opener the graph windows install).
//
//   CSeriesSelect::run(meter, CSeriesSelect::RecordView, parent);
#include "datalog/data_set.h"

#include <QDialog>
#include <QString>
#include <functional>

class CMeter;
class QComboBox;
class QPushButton;

// One list entry: "<folder name>: <first time> to <last time>", or for a
// binary log "<folder name>: " and the log's span. False (nothing listed) when
// the folder holds no file, or its first file cannot be read ("File System
// Error: Unable to find first saved record time stamp"). A last line that
// cannot be read says "File System Error: Unable to find last saved record
// time stamp" and leaves the end of the span empty.
bool DataSetEntry(CMeter& meter, const QString& folder, QString& entry);
// The first file of a folder in listing order, skipping folders; empty when none.
QString FirstDataSetFile(const QString& folder);

class CSeriesSelect : public QDialog {
    Q_OBJECT
public:
    enum Mode { Graph = 0, RecordView = 1 };
    // Opens the historical graph; returns the graph window's result
    // (QDialog::Accepted ends the list too).
    using GraphOpener = std::function<int(CMeter& meter, const QString& folder, DataSetKind kind,
                                          const QString& entry, QWidget* parent)>;
    static void setGraphOpener(GraphOpener opener);

    // Modal; "A flowmeter type must be chosen first" without a meter.
    static void run(CMeter* meter, Mode mode, QWidget* parent);

    CSeriesSelect(CMeter& meter, Mode mode, QWidget* parent);
    ~CSeriesSelect() override;

    // Rebuilds the list from the data root; selects the first entry or says
    // "There are no Datafiles to Review".
    void fillList();
    void browse();
    void go();
    void plotData();

    const QString& dataRoot() const { return m_root; }
    void setDataRoot(const QString& root) { m_root = root; }
    QStringList entries() const;
    // The data set of the selected entry and its kind.
    QString currentFolder() const { return m_folder; }
    DataSetKind currentKind() const { return m_kind; }

private:
    void applySelection();
    void addEntry(const QString& folder, const QString& entry);

    CMeter& m_meter;
    Mode m_mode;
    QString m_root;
    QString m_folder;
    DataSetKind m_kind = DataSetKind::Legacy;
    QComboBox* m_list = nullptr;
    QPushButton* m_plot = nullptr;
    QPushButton* m_go = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_close = nullptr;
};
