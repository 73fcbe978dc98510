#include "base/anchor_rect.h"

namespace {
// One axis: `lo`/`hi` are the control's edges, the rest the owner's.
void follow(int& lo, int& hi, bool anchorLo, bool anchorHi, int oldLo, int oldHi, int newLo, int newHi)
{
    if (anchorLo && anchorHi) {
        hi += newHi - oldHi;
    } else if (anchorHi) {
        lo += newHi - oldHi;
        hi += newHi - oldHi;
    } else if (!anchorLo) {
        const int shift = (newHi - newLo) / 2 - (oldHi - oldLo) / 2; // each half truncated toward zero
        lo += shift;
        hi += shift;
    }
}
}

AnchorRect anchorResize(const AnchorRect& rect, uint32_t flags, const AnchorRect& o, const AnchorRect& n)
{
    AnchorRect r = rect;
    follow(r.left, r.right, flags & ANCHOR_LEFT, flags & ANCHOR_RIGHT, o.left, o.right, n.left, n.right);
    follow(r.top, r.bottom, flags & ANCHOR_TOP, flags & ANCHOR_BOTTOM, o.top, o.bottom, n.top, n.bottom);
    if (flags & SNAP_TOP)
        r.top = n.top;
    if (flags & SNAP_LEFT)
        r.left = n.left;
    if (flags & SNAP_RIGHT)
        r.right = n.right;
    if (flags & SNAP_BOTTOM)
        r.bottom = n.bottom;
    return r;
}
