/*
 * Shrinks the rectangle first, then clamps its position using the shrunken size plus the frame.
 */
#include "widgets/screen_fit.h"

#include <algorithm>

QRect fitOnScreen(const QRect& wanted, const QRect& room, const QSize& frame)
{
    if (room.isEmpty())
        return wanted;
    const QSize size = wanted.size().boundedTo((room.size() - frame).expandedTo(QSize(1, 1)));
    const QSize outer = size + frame;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    const int x = std::clamp(wanted.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
    const int y = std::clamp(wanted.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
    return QRect(QPoint(x, y), size);
}
