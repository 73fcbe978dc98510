#pragma once
// The arithmetic of CAnchorLayout, free of widgets: how one control's
// rectangle follows its owner's client rectangle from O to N.
#include <cstdint>

enum AnchorFlags : uint32_t {
    ANCHOR_TOP = 1,
    ANCHOR_LEFT = 2,
    ANCHOR_RIGHT = 4,
    ANCHOR_BOTTOM = 8,
    SNAP_TOP = 0x100,
    SNAP_LEFT = 0x200,
    SNAP_RIGHT = 0x400,
    SNAP_BOTTOM = 0x800,
};

// Edges as a window rectangle holds them: right and bottom lie just outside.
struct AnchorRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const AnchorRect&) const = default;
};

// Anchored edges keep their distance to the matching owner edge; with both
// edges of an axis anchored the control stretches; with neither it keeps its
// place relative to the centre. Snapped edges then take the owner's edge.
AnchorRect anchorResize(const AnchorRect& rect, uint32_t flags, const AnchorRect& oldClient,
                        const AnchorRect& newClient);
