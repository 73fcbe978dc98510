// CAnchorLayout's arithmetic and its widgets, and numbers in dialog fields.
#include "widgets/anchor_layout.h"
#include "widgets/dialog_number.h"
#include "widgets/screen_fit.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Checks three separate helpers: anchoring that moves or stretches rectangles when their owner
// changes size, numbers written into text fields, and fitting a window onto a screen. The
// anchoring arithmetic is tried first on plain rectangles, then through CAnchorLayout on real
// widgets. The layout needs its owner set before controls are added, and ResizeAll called after
// each owner resize for them to move.
TEST(AnchorArithmetic, EachFlagCombination)
{
    const AnchorRect o{0, 0, 400, 300};
    const AnchorRect n{0, 0, 501, 351};   // odd sizes: halves truncate
    // Edges are left, top, right, bottom, so this is 60 wide and 30 high. The owner grows by 101
    // across and 51 down: a right edge anchored right goes from 160 to 261, and a top anchored
    // only to the bottom goes from 50 to 101.
    const AnchorRect r{100, 50, 160, 80};
    struct Case { uint32_t flags; AnchorRect expected; };
    // Anchoring to both opposite sides stretches, to one side moves, and to neither shifts by the
    // difference of the halves. A snap flag puts that edge on the owner's own edge, whatever the
    // distance was: SNAP_LEFT with SNAP_RIGHT gives 0 to 501.
    const Case cases[] = {
        {ANCHOR_TOP | ANCHOR_LEFT, {100, 50, 160, 80}},
        {ANCHOR_TOP | ANCHOR_LEFT | ANCHOR_RIGHT, {100, 50, 261, 80}},
        {ANCHOR_TOP | ANCHOR_RIGHT, {201, 50, 261, 80}},
        {ANCHOR_BOTTOM | ANCHOR_LEFT, {100, 101, 160, 131}},
        {ANCHOR_TOP | ANCHOR_BOTTOM | ANCHOR_LEFT, {100, 50, 160, 131}},
        {ANCHOR_BOTTOM | ANCHOR_RIGHT, {201, 101, 261, 131}},
        {0, {150, 75, 210, 105}},   // 501/2 - 400/2 = 50, 351/2 - 300/2 = 25
        {ANCHOR_BOTTOM | ANCHOR_LEFT | ANCHOR_RIGHT | SNAP_LEFT | SNAP_RIGHT, {0, 101, 501, 131}},
        {ANCHOR_TOP | ANCHOR_LEFT | SNAP_TOP | SNAP_BOTTOM, {100, 0, 160, 351}},
    };
    // Each size is halved before subtracting, which matters when shrinking: 99 - 200 is -101,
    // while halving the difference, -201, would truncate to -100.
    for (const Case& c : cases)
        EXPECT_EQ(anchorResize(r, c.flags, o, n), c.expected) << std::hex << c.flags;
    // Shrinking moves centred controls back by truncated halves: 199/2 - 400/2 = -101.
    EXPECT_EQ(anchorResize(r, 0, o, {0, 0, 199, 300}), (AnchorRect{-1, 50, 59, 80}));
}

TEST(AnchorLayout, ControlsFollowTheOwnersEdges)
{
    QWidget owner;
    owner.resize(400, 300);
    auto* close = new QPushButton(QStringLiteral("Close"), &owner);
    close->setGeometry(320, 260, 70, 30);
    auto* status = new QLabel(&owner);
    status->setGeometry(10, 230, 380, 20);
    auto* panel = new QWidget(&owner);
    panel->setGeometry(0, 0, 200, 100);
    auto* inPanel = new QLineEdit(panel);
    inPanel->setGeometry(10, 10, 50, 20);

    CAnchorLayout layout;
    EXPECT_FALSE(layout.AddControl(close, ANCHOR_RIGHT | ANCHOR_BOTTOM)); // no owner yet
    layout.SetOwner(&owner);
    EXPECT_TRUE(layout.AddControl(close, ANCHOR_RIGHT | ANCHOR_BOTTOM));
    EXPECT_TRUE(layout.AddControl(status, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM));
    // A control nested deeper than a direct child is accepted as well.
    EXPECT_TRUE(layout.AddControl(inPanel, ANCHOR_RIGHT | ANCHOR_TOP));
    QWidget stranger;
    // Only widgets below the owner are taken: neither an unrelated window nor the owner itself.
    EXPECT_FALSE(layout.AddControl(&stranger, ANCHOR_TOP));
    EXPECT_FALSE(layout.AddControl(&owner, ANCHOR_TOP));

    owner.resize(500, 350);
    ASSERT_TRUE(layout.ResizeAll());
    // The owner grew by 100 and 50, so this button moves by both, while the label below, held left
    // and right, widens from 380 to 480.
    EXPECT_EQ(close->geometry(), QRect(420, 310, 70, 30));
    EXPECT_EQ(status->geometry(), QRect(10, 280, 480, 20));
    // The panel keeps its width of 200; the shift of 100 comes from the owner's growth.
    EXPECT_EQ(inPanel->geometry(), QRect(110, 10, 50, 20));   // moved in its own parent's coordinates

    // Each entry carries its rectangle on: two steps end where one would.
    owner.resize(450, 320);
    ASSERT_TRUE(layout.ResizeAll());
    owner.resize(400, 300);
    ASSERT_TRUE(layout.ResizeAll());
    EXPECT_EQ(close->geometry(), QRect(320, 260, 70, 30));
    EXPECT_EQ(status->geometry(), QRect(10, 230, 380, 20));
}

TEST(AnchorLayout, OwnersDestructionEmptiesTheList)
{
    // Declared outside the block so that it outlives the owner.
    CAnchorLayout layout;
    EXPECT_FALSE(layout.ResizeAll());
    {
        QWidget owner;
        owner.resize(100, 100);
        auto* b = new QPushButton(&owner);
        layout.SetOwner(&owner);
        ASSERT_TRUE(layout.AddControl(b, ANCHOR_TOP | ANCHOR_LEFT));
        delete b;                       // a control may go first
        // The entry of the deleted button must not be followed, and its loss does not make the
        // call fail.
        EXPECT_TRUE(layout.ResizeAll());
    }
    EXPECT_FALSE(layout.ResizeAll());
    EXPECT_EQ(layout.count(), 0u);
}

TEST(DialogNumber, FieldsShowTrimmedNumbers)
{
    QWidget dialog;
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("Sigdy"));
    auto* label = new QLabel(&dialog);
    label->setObjectName(QStringLiteral("Freq"));
    struct Case { double value; const char* text; };
    // Trailing zeros go, but one decimal stays, as in 1000.0, and small values are written out
    // without an exponent.
    for (const Case& c : {Case{0.000008, "0.000008"}, {1000.0, "1000.0"}, {3.1416, "3.1416"}, {-0.5, "-0.5"}}) {
        ASSERT_TRUE(SetDlgItemNumber(&dialog, QStringLiteral("Sigdy"), c.value));
        EXPECT_EQ(edit->text(), QLatin1String(c.text));
    }
    ASSERT_TRUE(SetWindowNumber(label, 25.0));
    EXPECT_EQ(label->text(), QStringLiteral("25.0"));
    // Fields are found by object name; an unknown name, like a null widget below, gives false.
    EXPECT_FALSE(SetDlgItemNumber(&dialog, QStringLiteral("NoSuchField"), 1.0));
    EXPECT_FALSE(SetWindowNumber(nullptr, 1.0));
}

TEST(ScreenFit, AWindowIsMovedOnlyAsFarAsItsFrameNeeds)
{
    const QRect room(0, 0, 1024, 700);   // a small laptop screen
    // What the frame adds to the window's size: 16 across and 40 down. The rectangles hold the
    // size without it, so the largest that fits this room is 1008 by 660.
    const QSize frame(16, 40);
    struct Case {
        const char* what;
        QRect wanted;
        QRect expected;
    } cases[] = {
        {"fits: unchanged", QRect(100, 50, 640, 480), QRect(100, 50, 640, 480)},
        {"the default placement runs off the bottom", QRect(320, 220, 640, 640), QRect(320, 20, 640, 640)},
        {"off the right edge", QRect(900, 10, 400, 300), QRect(608, 10, 400, 300)},
        {"above and left of the screen", QRect(-50, -30, 300, 200), QRect(0, 0, 300, 200)},
        {"larger than the screen: bounded, at its corner", QRect(10, 10, 1600, 1000), QRect(0, 0, 1008, 660)},
        {"stored on a second screen far away", QRect(3000, 2000, 640, 640), QRect(368, 20, 640, 640)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitOnScreen(c.wanted, room, frame), c.expected) << c.what;
    // A screen that does not start at the origin.
    EXPECT_EQ(fitOnScreen(QRect(0, 0, 640, 640), QRect(1024, 30, 1280, 994), frame), QRect(1024, 30, 640, 640));
    // No room known: nothing to fit against.
    EXPECT_EQ(fitOnScreen(QRect(320, 220, 640, 640), QRect(), frame), QRect(320, 220, 640, 640));
}
