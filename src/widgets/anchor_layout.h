#pragma once
// CAnchorLayout keeps a resizable window's buttons and status line anchored
// to its edges. The owner calls ResizeAll from its resize handling.
#include "base/anchor_rect.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class CAnchorLayout {
public:
    // Takes the owner's current client rectangle; forgets earlier controls.
    void SetOwner(QWidget* owner);
    // The control's rectangle is taken in the owner's coordinates now.
    // False without an owner or when the control is not inside the owner.
    bool AddControl(QWidget* control, uint32_t flags);
    // Moves every control for the owner's new size. False when there is no
    // owner any more (its destruction empties the list).
    bool ResizeAll();

    size_t count() const { return m_entries.size(); }

private:
    struct Entry {
        QPointer<QWidget> control;
        uint32_t flags;
        AnchorRect rect;
    };
    static AnchorRect clientRect(const QWidget* owner);

    QPointer<QWidget> m_owner;
    AnchorRect m_client;
    std::vector<Entry> m_entries;
};
