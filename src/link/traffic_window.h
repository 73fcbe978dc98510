#pragma once
// View > Traffic: the frames of the meter links as they pass, one row each
// (time, direction, bytes in hex, what the frame asks or answers, which
// checks held), with Pause, Clear and Save. Rows whose checks failed are
// drawn in red. The rows come from a TrafficCapture, so the window shows
// exactly what the traffic hook carries, the privileged key as "**".
#include "link/traffic_capture.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

class CTrafficWindow : public QWidget {
    Q_OBJECT
public:
    enum Column { TimeColumn, DirectionColumn, BytesColumn, MeaningColumn, ChecksColumn, ColumnCount };

    explicit CTrafficWindow(QWidget* parent = nullptr);

    const TrafficCapture& capture() const { return m_capture; }
    QTableWidget* table() const { return m_table; }

    void setPaused(bool paused);
    void clear();
    // Asks for a file and writes the frames shown; false when cancelled or
    // the file could not be written (the operator is told why).
    bool save();

private:
    void appendRow(const traffic::Record& record, bool droppedOldest);
    void updateCount();

    TrafficCapture m_capture;
    QTableWidget* m_table;
    QPushButton* m_pause;
    QLabel* m_count;
};
