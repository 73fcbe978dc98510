#pragma once
// View > Audit Trail: the audit log as a table, newest last, with a filter
// (every word must occur in the row), Refresh, CSV export of the rows shown
// and a "?" for help. Failed writes are drawn in red.
#include "params/audit_log.h"

#include <QWidget>

#include <QAbstractTableModel>

class QLabel;
class QLineEdit;
class QTableView;

// The rows shown, made on demand: a long log costs no widget per cell.
class CAuditTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRecords(QList<AuditRecord> records);
    const QList<AuditRecord>& records() const { return m_records; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<AuditRecord> m_records;
};

class CAuditWindow : public QWidget {
    Q_OBJECT
public:
    explicit CAuditWindow(QWidget* parent = nullptr);

    // The log shown; AuditLogPath() unless set.
    void setLogPath(const QString& path);
    QString logPath() const;

    QTableView* table() const { return m_table; }
    QLineEdit* filterEdit() const { return m_filter; }
    const QList<AuditRecord>& shownRecords() const { return m_model->records(); }

    // Reads the log again; an unreadable log is said in the count line.
    void reload();
    void setFilterText(const QString& text);
    // Asks for a file and writes the rows shown as CSV; false when cancelled
    // or not written (the operator is told why).
    bool exportCsv();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();

    QString m_path;
    QList<AuditRecord> m_all;
    QString m_problem;
    int m_skipped = 0;
    QLineEdit* m_filter;
    CAuditTableModel* m_model;
    QTableView* m_table;
    QLabel* m_count;
};
