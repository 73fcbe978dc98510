/*
 * Remembers each control's rectangle in owner coordinates and, on every resize, carries it from
 * the previous client rectangle to the new one.
 */
#include "widgets/anchor_layout.h"

AnchorRect CAnchorLayout::clientRect(const QWidget* owner)
{
    return {0, 0, owner->width(), owner->height()};
}

void CAnchorLayout::SetOwner(QWidget* owner)
{
    m_owner = owner;
    m_entries.clear();
    if (owner)
        m_client = clientRect(owner);
}

bool CAnchorLayout::AddControl(QWidget* control, uint32_t flags)
{
    if (!m_owner || !control || control == m_owner || !m_owner->isAncestorOf(control))
        return false;
    const QPoint topLeft = control->mapTo(m_owner, QPoint(0, 0));
    m_entries.push_back({control, flags,
                         {topLeft.x(), topLeft.y(), topLeft.x() + control->width(), topLeft.y() + control->height()}});
    return true;
}

bool CAnchorLayout::ResizeAll()
{
    if (!m_owner) {
        m_entries.clear();
        return false;
    }
    const AnchorRect now = clientRect(m_owner);
    for (Entry& e : m_entries) {
        // Each step starts from the last result, so m_client must be replaced only after the loop,
        // when all entries have used it.
        e.rect = anchorResize(e.rect, e.flags, m_client, now);
        QWidget* control = e.control;
        if (!control)
            continue;
        QWidget* parent = control->parentWidget();
        // Stored rectangles are relative to the owner, but setGeometry() wants parent coordinates,
        // so nested controls need the mapping.
        const QPoint at = parent == m_owner ? QPoint(e.rect.left, e.rect.top)
                                            : parent->mapFrom(m_owner, QPoint(e.rect.left, e.rect.top));
        control->setGeometry(at.x(), at.y(), e.rect.right - e.rect.left, e.rect.bottom - e.rect.top);
        control->update();
    }
    m_client = now;
    return true;
}
