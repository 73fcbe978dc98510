// Port numbers and their devices; the "Comm Port" list against real ptys.
#include "base/file_utils.h"
#include "base/inistore.h"
#include "widgets/port_combo.h"
#include "base/port_list.h"
#include "common/pty_pair.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <QComboBox>

namespace {
// Checks how port numbers map to names and device paths, and how a combo box is filled with the
// ports that can be opened. Tests steer the mapping through a settings entry and PELION_COM
// variables, then read it back through PortDevicePath, PortCanOpen or the combo's items. The
// fixture gives each test a fresh start folder and clears the variables afterwards.
struct PortList : ::testing::Test {
    void SetUp() override { setStartFolder(testenv::freshDir(QStringLiteral("start"))); }
    void TearDown() override
    {
        // The environment belongs to the whole process, so a variable left set would redirect that
        // port in later tests.
        for (int p = kFirstPort; p <= kLastPort; ++p)
            qunsetenv(qPrintable(QStringLiteral("PELION_COM%1").arg(p)));
    }
};
}

TEST_F(PortList, NamesAndNumbers)
{
    EXPECT_EQ(PortName(1), QStringLiteral("COM1"));
    EXPECT_EQ(PortName(16), QStringLiteral("COM16"));
    struct Case { const char* name; int port; };
    // Zero means "not a port". Case and surrounding blanks are forgiven; numbers outside 1 to 16,
    // trailing characters and leading zeros are not.
    for (const Case& c : {Case{"COM1", 1}, {"com16", 16}, {" COM3 ", 3}, {"COM0", 0}, {"COM17", 0},
                          {"COM", 0}, {"LPT1", 0}, {"COM1x", 0}, {"COM001", 0}})
        EXPECT_EQ(PortNumberOfName(QLatin1String(c.name)), c.port) << c.name;
}

TEST_F(PortList, EnvironmentBeatsSettingsBeatsTheSystemList)
{
    ASSERT_TRUE(SetString(QStringLiteral("Ports"), QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB7"), AppSettingsPath()));
    EXPECT_EQ(PortDevicePath(3), QStringLiteral("/dev/ttyUSB7"));
    // The settings entry stays in place, so this shows the variable overriding it rather than
    // filling a gap.
    qputenv("PELION_COM3", "/tmp/pty-a");
    EXPECT_EQ(PortDevicePath(3), QStringLiteral("/tmp/pty-a"));
    for (int outside : {0, -1, 17, 1000})
        EXPECT_TRUE(PortDevicePath(outside).isEmpty()) << outside;
    const QStringList all = PortDevicePaths();
    // The list is indexed by port - 1 below, so a wrong size must stop the test here.
    ASSERT_EQ(all.size(), kLastPort);
    for (int port = kFirstPort; port <= kLastPort; ++port)
        EXPECT_EQ(all[port - 1], PortDevicePath(port)) << port;
}

TEST_F(PortList, OnlyPortsThatOpenAreListed)
{
    PtyPair pair;
    ASSERT_TRUE(pair.ok()) << pair.error().toStdString();
    qputenv("PELION_COM2", pair.endA().toLocal8Bit());
    qputenv("PELION_COM5", (testenv::freshDir() + QStringLiteral("/no-such-device")).toLocal8Bit());
    EXPECT_TRUE(PortCanOpen(2));
    EXPECT_FALSE(PortCanOpen(5));

    QComboBox combo;
    combo.addItem(QStringLiteral("stale entry"));
    FillPortList(&combo);
    ASSERT_GE(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("None"));
    EXPECT_EQ(combo.itemData(0).toInt(), 0);
    EXPECT_EQ(combo.findText(QStringLiteral("stale entry")), -1);
    EXPECT_EQ(combo.findText(QStringLiteral("COM5")), -1);
    const int com2 = combo.findText(QStringLiteral("COM2"));
    // -1 would mean COM2 is missing, and 0 is the place of "None".
    ASSERT_GT(com2, 0);
    EXPECT_EQ(combo.itemData(com2).toInt(), 2);
    // Starting from 0 makes the first listed port positive, and the strict comparison also rules
    // out duplicates.
    int previous = 0;
    for (int i = 1; i < combo.count(); ++i) {   // whatever else this machine has: named by number, in order
        const int port = combo.itemData(i).toInt();
        EXPECT_EQ(combo.itemText(i), PortName(port));
        EXPECT_GT(port, previous);
        previous = port;
    }
    EXPECT_TRUE(PortCanOpen(2)); // the probe closed the device again

    SelectPort(&combo, 2);
    EXPECT_EQ(combo.currentIndex(), com2);
    for (int unlisted : {5, 0, 17, -3}) {
        // Moves off "None" first, so that ending at index 0 proves the second call changed the
        // selection.
        SelectPort(&combo, 2);
        SelectPort(&combo, unlisted);
        EXPECT_EQ(combo.currentIndex(), 0) << unlisted;
    }
}
