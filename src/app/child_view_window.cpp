/*
 * Paints one picture, loaded once in the constructor, stretched over the widget. If it failed to
 * load, paintEvent() draws nothing and the palette's Window colour stays visible.
 */
#include "app/child_view_window.h"

#include <QPainter>

CChildView::CChildView(const QString& startFolder, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("childView"));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Without this a child widget would not fill itself with the Window colour.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, backgroundColor());
    setPalette(pal);
    // An unreadable picture leaves the brush showing; nothing to report.
    m_picture.load(startFolder + QLatin1Char('/') + QString::fromUtf8(kPictureName));
}

void CChildView::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), m_picture);
}
