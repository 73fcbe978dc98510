#pragma once
// CScope: one pane of the processed signal viewer as a child window. The
// drawing is ScopePane's; this widget sizes it to itself (and to the
// screen's pixel density) and paints its image.
#include "live/scope_pane.h"

#include <QWidget>

class CScope : public QWidget {
    Q_OBJECT
public:
    explicit CScope(QWidget* parent = nullptr);

    ScopePane& pane() { return m_pane; }
    const ScopePane& pane() const { return m_pane; }

    void setTitle(const QString& title);
    void setRanges(double xMin, double xMax, int xDecimals, double yMin, double yMax, int yDecimals);
    void setLabels(const QString& horizontal, const QString& vertical);
    // Recomputes the grid and redraws it (the plot is cleared).
    void recomputeGrid();
    void drawTrace(const double* times, const double* values, int count, bool eraseFirst);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitPane();

    ScopePane m_pane;
};
