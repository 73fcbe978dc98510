// View > Traffic, offscreen: the rows of a register-protocol exchange as the
// link carries it, the red row of a damaged reply, pause, clear and save,
// and the menu item that opens the one window.
#include "shell_fixture.h"

#include "common/fake_link.h"
#include "common/manual_clock.h"
#include "common/read_all.h"
#include "link/comm.h"
#include "link/traffic_window.h"
#include "meter/modbus_frame.h"
#include "meter/register_protocol.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace modbus;

namespace {

// QByteArray holds char while the frame functions take uint8_t. The pointer is valid only while
// the array lives and is not changed.
const uint8_t* u8(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

// A 2930 on a serial line whose n-th reply (from 0) may be damaged.
struct Rig {
    ManualClock clock;
    ScriptedHost host;
    FakeLink peer;
    // Declared after peer, so it is destroyed before it, and the destructor has already closed it
    // by then.
    CComm link;
    // Replies are counted from 0, so -1 matches none and the rig answers correctly by default.
    int damaged = -1;
    int replies = 0;

    Rig()
    {
        peer.setResponder([this](FakeLink& p, const QByteArray& sent) {
            Request r;
            // The lambda returns nothing, as ASSERT_EQ needs. A request that does not parse fails
            // the test and gets no reply.
            ASSERT_EQ(ParseRtuRequest(u8(sent), sent.size(), r), ParseStatus::Ok);
            // A register is two bytes, so the payload is twice the register count: four registers
            // give eight bytes.
            QByteArray reply = RtuFrame(1, ReadReplyPdu(r.function, QByteArray(2 * r.registers, '\x11')));
            // The counter goes up for every request, repeats included, so a damaged reply is
            // followed by a good one when the link asks again.
            if (replies++ == damaged)
                reply[2] = 9;   // a byte count that is not the one asked for
            p.reply(reply, 5);
        });
        EXPECT_TRUE(link.OpenLink(LinkRs232));
    }
    ~Rig() { link.CloseLink(); }
    bool read()
    {
        // Two 32-bit values take four registers, which are the 101 to 104 of the expected rows.
        uint32_t v[2];
        return ReadHoldingValues(link, 2, 1, v, 101);
    }
};

QString cell(const QTableWidget* t, int row, int column) { return t->item(row, column)->text(); }

TEST(TrafficWindow, RowsOfAnExchangeWithItsChecks)
{
    Rig rig;
    CTrafficWindow window;
    window.show();
    rig.damaged = 0;
    // The read succeeds although its first reply is bad, because the request is sent again.
    ASSERT_TRUE(rig.read());

    QTableWidget* t = window.table();
    // Sent, damaged reply, sent again, good reply.
    ASSERT_EQ(t->rowCount(), 4);
    EXPECT_EQ(cell(t, 0, CTrafficWindow::DirectionColumn), QStringLiteral("sent"));
    // The frame carries address 100 for register 101, since Modbus counts addresses from 0.
    EXPECT_EQ(cell(t, 0, CTrafficWindow::BytesColumn),
              traffic::hexText(RtuFrame(1, ReadRequestPdu(3, 100, 4)), 0, 0).trimmed());
    EXPECT_EQ(cell(t, 0, CTrafficWindow::MeaningColumn), QStringLiteral("slave 1: read holding registers 101-104"));
    EXPECT_EQ(cell(t, 1, CTrafficWindow::DirectionColumn), QStringLiteral("received"));
    EXPECT_EQ(cell(t, 1, CTrafficWindow::MeaningColumn), QStringLiteral("reply: reply with a wrong byte count"));
    // The checks stop at the first that fails, so there is no CRC entry after the wrong length.
    // The byte count says 9 where four registers need 8.
    EXPECT_EQ(cell(t, 1, CTrafficWindow::ChecksColumn), QStringLiteral("slave \u2713  function \u2713  length \u2717"));
    EXPECT_EQ(cell(t, 3, CTrafficWindow::ChecksColumn), QStringLiteral("slave \u2713  function \u2713  length \u2713  CRC \u2713"));
    EXPECT_EQ(cell(t, 3, CTrafficWindow::MeaningColumn), QStringLiteral("reply: 2 values"));
    // The damaged reply stands out; the good one does not.
    EXPECT_NE(t->item(1, 0)->foreground().color(), t->item(3, 0)->foreground().color());
    // Being different from the good row is not enough; the colour has to be this red.
    EXPECT_EQ(t->item(1, 0)->foreground().color(), QColor(0xB0, 0x00, 0x00));
    EXPECT_EQ(gui::child<QLabel>(&window, "countLabel")->text(), QStringLiteral("4 frames"));
    // Only the form of the time is checked: hours, minutes, seconds and three digits of
    // milliseconds.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                    .match(cell(t, 0, CTrafficWindow::TimeColumn)).hasMatch());
}

TEST(TrafficWindow, PauseClearAndSave)
{
    Rig rig;
    CTrafficWindow window;
    window.show();
    auto* pause = gui::child<QPushButton>(&window, "pauseButton");
    auto* clear = gui::child<QPushButton>(&window, "clearButton");
    auto* save = gui::child<QPushButton>(&window, "saveButton");

    ASSERT_TRUE(rig.read());
    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_TRUE(window.capture().paused());
    // Pausing stops the recording, not the link, so the read itself must still succeed.
    ASSERT_TRUE(rig.read());
    EXPECT_EQ(window.table()->rowCount(), 2) << "nothing is added while paused";
    EXPECT_EQ(gui::child<QLabel>(&window, "countLabel")->text(), QStringLiteral("2 frames, paused"));
    QTest::mouseClick(pause, Qt::LeftButton);
    ASSERT_TRUE(rig.read());
    // Two rows from before the pause and two from after it. The exchange made while paused is not
    // added later, or there would be six.
    EXPECT_EQ(window.table()->rowCount(), 4);

    const QString folder = testenv::freshDir(QStringLiteral("traffic"));
    // The name has no ending, and the file is read back below as frames.txt, so the save has to
    // add ".txt".
    rig.host.queueSaveFile(folder + QStringLiteral("/frames"));
    QTest::mouseClick(save, Qt::LeftButton);
    const QByteArray text = readAll(folder + QStringLiteral("/frames.txt"));
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 5) << text.constData();   // four lines and the empty rest
    const QList<QByteArray> first = lines[0].trimmed().split('\t');
    // A sent frame has time, direction, bytes and meaning; trimmed() removes the line end before
    // the fields are counted.
    ASSERT_EQ(first.size(), 4) << "no checks on a sent frame: " << lines[0].constData();
    EXPECT_EQ(first[1], "sent");
    EXPECT_EQ(first[2], traffic::hexText(RtuFrame(1, ReadRequestPdu(3, 100, 4)), 0, 0).trimmed().toLatin1());
    EXPECT_TRUE(lines[1].contains("\treceived\t")) << lines[1].constData();
    // The saved text says "ok" in words where the table shows a check mark.
    EXPECT_TRUE(lines[1].trimmed().endsWith("slave ok, function ok, length ok, CRC ok")) << lines[1].constData();

    // A file that cannot be written says which and why, and keeps the rows.
    rig.host.queueSaveFile(folder + QStringLiteral("/no/such/folder/frames.txt"));
    QTest::mouseClick(save, Qt::LeftButton);
    // One message in all, so the successful save before it gave none.
    ASSERT_EQ(rig.host.messages().size(), 1);
    EXPECT_TRUE(rig.host.messages()[0].contains(QStringLiteral("no/such/folder/frames.txt")))
        << rig.host.messages()[0].toStdString();

    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(window.table()->rowCount(), 0);
    // The table and the capture behind it are emptied together. If the records stayed, a later
    // save could still write rows that the user had cleared.
    EXPECT_TRUE(window.capture().records().empty());
    EXPECT_EQ(gui::child<QLabel>(&window, "countLabel")->text(), QStringLiteral("0 frames"));
}

TEST(TrafficWindow, ViewMenuOpensOneWindow)
{
    Shell shell;
    QAction* item = gui::child<QAction>(shell.frame.get(), "actionTraffic");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("&Traffic"));
    item->trigger();
    CTrafficWindow* window = shell.frame->trafficWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Traffic"));
    // Closing only hides the window. The frame keeps the object, so the pointer stays valid and
    // the second trigger shows the same one.
    window->close();
    item->trigger();
    EXPECT_EQ(shell.frame->trafficWindow(), window) << "the same window, with its frames";
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
