/*
 * Shows a ScopePane's image in a widget. Grid and trace calls draw into the pane and then ask for
 * a repaint, while the title, range and label setters only change the pane, so recomputeGrid()
 * should follow them.
 */
#include "live/scope_window.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

CScope::CScope(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background, so paintEvent must cover the area itself, even without
    // an image.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CScope::setTitle(const QString& title)
{
    m_pane.setTitle(title);
}

void CScope::setRanges(double xMin, double xMax, int xDecimals, double yMin, double yMax, int yDecimals)
{
    m_pane.setHorizontalRange(xMin, xMax, xDecimals);
    m_pane.setVerticalRange(yMin, yMax, yDecimals);
}

void CScope::setLabels(const QString& horizontal, const QString& vertical)
{
    m_pane.setLabels(horizontal, vertical);
}

void CScope::recomputeGrid()
{
    fitPane();
    m_pane.recomputeGrid();
    update();
}

void CScope::drawTrace(const double* times, const double* values, int count, bool eraseFirst)
{
    m_pane.drawTrace(times, values, count, eraseFirst);
    update();
}

void CScope::fitPane()
{
    m_pane.setDevicePixelRatio(devicePixelRatioF());
    if (m_pane.size() != size())
        m_pane.resize(size());
}

void CScope::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitPane();
}

void CScope::paintEvent(QPaintEvent* event)
{
    // The pixel density can change without a resize, so the pane is fitted again before its image
    // is taken.
    fitPane();
    QPainter p(this);
    const QImage image = m_pane.image();
    if (image.isNull())
        p.fillRect(event->rect(), m_pane.background());
    else
        p.drawImage(QPoint(0, 0), image);
}
