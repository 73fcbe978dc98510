// "Parameter Comparison" with what the operator has: a .cfg or an .acd
// against the meter's set, and two files against each other from the menu,
// with values that "%f" prints alike shown with the digits that differ.
#include "shell_fixture.h"

#include "app/delta_dialog.h"
#include "link/comm_center.h"
#include "meter/c2930mb.h"
#include "meter/c3640.h"

#include <QLabel>
#include <QListWidget>

namespace {

// Plain copies of what the dialog shows, so they can be checked after a modal dialog has closed.
struct Lists {
    QStringList left, right;
    QString leftCaption, rightCaption;
};

// Finds the controls by object name, so it serves both a CDelta built by the test and the modal
// dialog that the menu command opens.
Lists listsOf(QWidget* d)
{
    Lists l;
    auto* local = gui::child<QListWidget>(d, "localList");
    auto* other = gui::child<QListWidget>(d, "meterList");
    for (int i = 0; i < local->count(); ++i)
        l.left << local->item(i)->text();
    for (int i = 0; i < other->count(); ++i)
        l.right << other->item(i)->text();
    l.leftCaption = gui::child<QLabel>(d, "localCaption")->text();
    l.rightCaption = gui::child<QLabel>(d, "meterCaption")->text();
    return l;
}

// A 3640 set whose section 2 has the given pipe area and section 1 the given slope.
void edit3640(CMeter& m, float area, float slope)
{
    SectionParams sec{};
    // The whole structure is read first and written back, so fields other than the edited one keep
    // their values. Sections count from 0: index 1 is section 2.
    m.GetSectionParams(&sec, sizeof sec, 1, false);
    sec.PipeArea = area;
    m.SetSectionParams(&sec, sizeof sec, 1, false);
    // Refills the same buffer from section 1; without this, section 2's values would be written
    // over it.
    m.GetSectionParams(&sec, sizeof sec, 0, false);
    sec.ManningSlope = slope;
    m.SetSectionParams(&sec, sizeof sec, 0, false);
}

const QString kCannot = QStringLiteral("Unable to load parameter file\n\nComparison cannot be performed");

// Saves one edited set in both formats and expects the same two differences from each, then tries
// a file with the wrong extension and a cancelled choice.
TEST(CompareWithMeter, OpensTextAndBinaryFiles)
{
    ScriptedHost host;
    CCommCenter center;
    const QString dir = testenv::freshDir(QStringLiteral("delta"));
    C3640 meter(&center);
    // With "%f" both slopes, 3e-6 here and 3.1e-6 in the file, would print as 0.000003; the
    // expected lists therefore show a seventh decimal.
    edit3640(meter, 3.1416f, 3e-6f);
    ASSERT_TRUE(meter.SaveBinary(dir + QStringLiteral("/meter.acd"), 0));
    ASSERT_TRUE(meter.LoadBinary(dir + QStringLiteral("/meter.acd"), 0));   // the set counts as received
    C3640 file(&center);
    // Starting from the meter's own saved set makes the two edited values the only differences.
    file.LoadBinary(dir + QStringLiteral("/meter.acd"), 0);
    edit3640(file, 2.5f, 3.1e-6f);
    ASSERT_TRUE(file.WriteTextFile(dir + QStringLiteral("/plant.cfg")));
    ASSERT_TRUE(file.SaveBinary(dir + QStringLiteral("/plant.acd"), 0));

    for (const char* name : {"plant.cfg", "plant.acd"}) {
        SCOPED_TRACE(name);
        // Forgets the messages and file requests of the previous round, so the checks below see
        // this round's alone.
        host.clear();
        CDelta delta(meter, &center, dir);
        host.queueOpenFile(dir + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(delta.runComparison());
        EXPECT_TRUE(host.fileRequests().back().filter.contains(QStringLiteral("*.cfg")));
        EXPECT_TRUE(host.fileRequests().back().filter.contains(QStringLiteral("*.acd")));
        const Lists l = listsOf(&delta);
        EXPECT_EQ(l.leftCaption, QStringLiteral("plant"));
        EXPECT_EQ(l.rightCaption, QStringLiteral("Meter"));
        // Only values that differ are listed, and the two lists run in step, the file's on the
        // left and the meter's on the right.
        EXPECT_EQ(l.left, (QStringList{"Section 1.ManningSlope 0.0000031", "Section 2.PipeArea 2.500000"}));
        EXPECT_EQ(l.right, (QStringList{"Section 1.ManningSlope 0.0000030", "Section 2.PipeArea 3.141600"}));
        EXPECT_TRUE(host.messages().isEmpty()) << host.messages().join('|').toStdString();
    }

    // A file of neither kind, and no file at all.
    const QString other = dir + QStringLiteral("/plant.txt");
    // The copy has the contents of a good .cfg, so the refusal can come only from the file's name.
    QFile::copy(dir + QStringLiteral("/plant.cfg"), other);
    // An empty optional is a cancelled file dialog; both choices must end in the same message and
    // an empty list.
    for (const std::optional<QString>& choice : {std::optional<QString>(other), std::optional<QString>()}) {
        host.clear();
        CDelta delta(meter, &center, dir);
        host.queueOpenFile(choice);
        EXPECT_FALSE(delta.runComparison());
        EXPECT_EQ(host.messages(), QStringList{kCannot});
        EXPECT_EQ(delta.localList()->count(), 0);
    }
}

// Runs the menu command in a shell that has no meter object yet, then repeats it for pairs of
// files that give no list of differences.
TEST(CompareFiles, TwoFilesFromTheMenu)
{
    Shell s;
    const QString dir = testenv::freshDir(QStringLiteral("files"));
    CCommCenter center;
    C3640 a(&center), b(&center);
    edit3640(a, 3.1416f, 3e-6f);
    edit3640(b, 2.5f, 3.1e-6f);
    ASSERT_TRUE(a.WriteTextFile(dir + QStringLiteral("/before.cfg")));
    ASSERT_TRUE(b.SaveBinary(dir + QStringLiteral("/after.acd"), 0));
    C2930MB c(&center);
    ASSERT_TRUE(c.SaveBinary(dir + QStringLiteral("/other.acd"), 0));

    // Without a meter type the command asks for one first; it needs no connection.
    s.willChooseModel(1);
    // The answers are used in the order queued: the first file fills the left list and the second
    // the right.
    s.host.queueOpenFile(dir + QStringLiteral("/before.cfg"));
    s.host.queueOpenFile(dir + QStringLiteral("/after.acd"));
    Lists shown;
    // Set up before the trigger, because the command does not return until its modal dialog is
    // closed, and the handler is what closes it.
    gui::onNextModal([&](QDialog* d) {
        shown = listsOf(d);
        // Neither side is a meter's set here, so the Transmit button is hidden.
        EXPECT_FALSE(gui::child<QPushButton>(d, "transmitButton")->isVisible());
        gui::child<QPushButton>(d, "okButton")->click();
    });
    ASSERT_TRUE(s.enabled(cmd::CompareFiles));
    s.trigger(cmd::CompareFiles);
    ASSERT_NE(s.app->meter(), nullptr);
    EXPECT_EQ(s.app->meter()->modelCode(), 1);
    ASSERT_EQ(s.host.fileRequests().size(), 2u);
    // The second file dialog starts at the file chosen in the first.
    EXPECT_EQ(s.host.fileRequests()[1].initialPath, dir + QStringLiteral("/before.cfg"));
    EXPECT_EQ(shown.leftCaption, QStringLiteral("before"));
    EXPECT_EQ(shown.rightCaption, QStringLiteral("after"));
    EXPECT_EQ(shown.left, (QStringList{"Section 1.ManningSlope 0.0000030", "Section 2.PipeArea 3.141600"}));
    EXPECT_EQ(shown.right, (QStringList{"Section 1.ManningSlope 0.0000031", "Section 2.PipeArea 2.500000"}));
    EXPECT_TRUE(s.host.messages().isEmpty()) << s.host.messages().join('|').toStdString();

    // A file against itself; then files of two families; then a cancelled second choice.
    struct Case {
        // An empty second name stands for a cancelled file dialog and is turned into an empty
        // optional below.
        QString first, second;
        QStringList messages;
    };
    // Files of two families give two messages, first the reason and then the general refusal; a
    // cancelled choice gives the refusal alone.
    const Case cases[] = {
        {dir + "/after.acd", dir + "/after.acd", {"No Differences found"}},
        {dir + "/after.acd", dir + "/other.acd", {"Parameter file is not for this model type", kCannot}},
        {dir + "/before.cfg", QString(), {kCannot}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second.toStdString());
        s.host.clear();
        s.host.queueOpenFile(c.first);
        s.host.queueOpenFile(c.second.isEmpty() ? std::nullopt : std::optional<QString>(c.second));
        bool opened = false;
        // Equal files still open the dialog, with empty lists. The other two cases stop at their
        // messages, so no handler is set for them.
        if (c.messages.first() == QStringLiteral("No Differences found"))
            gui::onNextModal([&](QDialog* d) {
                opened = listsOf(d).left.isEmpty();
                gui::child<QPushButton>(d, "okButton")->click();
            });
        s.trigger(cmd::CompareFiles);
        EXPECT_EQ(s.host.messages(), c.messages);
        // Holds both ways: the dialog came up with an empty list for equal files, and none came up
        // for the others.
        EXPECT_EQ(opened, c.messages.first() == QStringLiteral("No Differences found"));
    }
}

} // namespace
