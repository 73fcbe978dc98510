#pragma once
// Where a top-level window goes so that it, with its frame and title bar,
// lies on the free part of the screen.
#include <QRect>
#include <QSize>

// What a window frame and title bar take from the screen.
inline const QSize kWindowFrameAllowance(16, 40);

// The wanted client rectangle, made no larger than the room less the frame,
// and moved only as far as needed to lie inside the room; a rectangle that
// already fits comes back unchanged.
QRect fitOnScreen(const QRect& wanted, const QRect& room, const QSize& frame = kWindowFrameAllowance);
