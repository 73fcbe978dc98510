#pragma once
// View > Audit Trail: the audit log as a table, newest last, with a filter
// (every word must occur in the row), Refresh, CSV export of the rows shown
// and a "?" for help. Failed writes are drawn in red.
#include "params/audit_log.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QTableWidget;

class CAuditWindow : public QWidget {
    Q_OBJECT
public:
    explicit CAuditWindow(QWidget* parent = nullptr);

    // The log shown; AuditLogPath() unless set.
    void setLogPath(const QString& path);
    QString logPath() const;

    QTableWidget* table() const { return m_table; }
    QLineEdit* filterEdit() const { return m_filter; }
    const QList<AuditRecord>& shownRecords() const { return m_shown; }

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
    QList<AuditRecord> m_shown;
    QString m_problem;
    int m_skipped = 0;
    QLineEdit* m_filter;
    QTableWidget* m_table;
    QLabel* m_count;
};
