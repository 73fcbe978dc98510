#pragma once
// CRecView: a stored data set shown one record at a time in the path
// variables window's layout. The meter reads the record (OpenDataSet,
// ReadDataSetRecord) into its LiveData with the playback flag set; the view
// shows it through the meter's accessors. "<<", "<", ">", ">>" and the slider
// move between records, the section buttons re-read the record for another
// section, "Print" and "Save" keep a picture of the window.
//
//   CRecView::run(meter, folder, DataSetKind::Csv, "Data-1: ... to ...", parent);
#include "datalog/data_set.h"
#include "live/path_vars_window.h"

class CRecView : public CPathVarsForm {
    Q_OBJECT
public:
    static constexpr uint32_t kOpenDelayMs = 10;

    // Opens the view modally; "A flowmeter type must be chosen first" without a meter.
    static void run(CMeter* meter, const QString& folder, DataSetKind kind, const QString& entryText,
                    QWidget* parent);

    CRecView(CMeter& meter, const QString& folder, DataSetKind kind, const QString& entryText, QWidget* parent);
    ~CRecView() override;

    int recordCount() const { return m_count; }
    // The family that wrote the data set when it is not the meter's (its
    // status words are that family's): the view says so.
    std::optional<Family> foreignFamily() const { return m_foreign; }
    int currentRecord() const { return m_current; }

    void first();
    void previous();
    void next();
    void last();
    // The slider was released at `position`.
    void sliderReleasedAt(int position);
    void showCurrent();

public slots:
    void reject() override;

protected:
    void sectionChosen(int index) override;

private:
    void display();

    CMeter* m_meter;
    QString m_folder;
    DataSetKind m_kind;
    QString m_entry;
    int m_count = 0;
    int m_current = 1;
    std::optional<Family> m_foreign;
};
