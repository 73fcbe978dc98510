#pragma once
// CDataGraph, "Historical Data Review": the variables chosen in "Data
// Selection" (qualified against the data set) read from a data set's series
// files or binary log and plotted against a Static-Time axis, zoom and pan
// on. "Data Series" changes the variables (new ones are read, dropped ones
// removed), "Data Set" goes back to the data-set list, "Close" ends both.
//
//   CDataGraph::run(&meter, folder, DataSetKind::Csv, "Data-1: ... to ...", parent);
#include "datalog/data_set.h"
#include "graphs/graph_series.h"
#include "graphs/graph_window.h"
#include "graphs/historical_loader.h"

#include <vector>

class CMeter;

class CDataGraph : public CGraphWindow, private HistoricalLoadView {
    Q_OBJECT
public:
    static constexpr int kOpenDelayMs = 10;

    // Modal; QDialog::Accepted for "Close", Rejected for "Data Set" (or when
    // the window could not be made).
    static int run(CMeter* meter, const QString& folder, DataSetKind kind, const QString& entry, QWidget* parent);

    CDataGraph(CMeter& meter, const QString& folder, DataSetKind kind, const QString& entry, QWidget* parent);
    ~CDataGraph() override;

    bool initialised() const { return m_initialised; }
    bool loading() const { return m_loading; }
    const std::vector<PlottedSeries>& records() const { return m_records; }
    int leftCount() const { return m_left; }
    int rightCount() const { return m_right; }

    // The buttons' actions.
    void dataSeries();
    void reject() override;

private:
    void firstTick();
    void setUpGraph();
    void synchroniseAndLoad();
    void setBusy(bool busy) override;
    void setProgress(int value, int maximum) override;
    void pumpEvents() override;

    CMeter& m_meter;
    QString m_folder;
    DataSetKind m_kind;
    QString m_entry;
    bool m_initialised = false;
    bool m_loading = false;
    std::vector<PlottedSeries> m_records;
    int m_added = 0;
    int m_left = 0;
    int m_right = 0;
};
