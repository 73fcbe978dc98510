// The connection pane's text from family, link and meter id.
#include "meter/connection_text.h"

#include "common/test_env.h"
#include "link/comm_center.h"
#include "link/connection_book.h"
#include "link/link_backend.h"
#include "meter/c2930mb.h"

#include <gtest/gtest.h>

namespace {

// The serial fields stay at LinkSummary's defaults. The TCP rows below expect none of them in the
// text, only address, port and, when it isn't 0, the meter id.
LinkSummary tcp(const char* address, int port)
{
    LinkSummary l;
    l.kind = LinkTcpIp;
    l.address = QString::fromLatin1(address);
    l.tcpPort = port;
    return l;
}

// Serves modem links too; the caller adds the phone and site afterwards. In the expected texts
// parity 0, 1 and 2 print as 8N1, 8O1 and 8E1, port 2 prints as COM2, and an empty device drops
// the parentheses after the port.
LinkSummary serial(int32_t kind, int port, const char* device, int baud, int parity)
{
    LinkSummary l;
    l.kind = kind;
    l.portNumber = port;
    l.device = QString::fromLatin1(device);
    l.baud = baud;
    l.parity = parity;
    return l;
}

} // namespace

TEST(ConnectionPane, TextByFamilyLinkAndId)
{
    LinkSummary modem = serial(LinkModem, 1, "/dev/ttyS0", 9600, 0);
    modem.phone = QStringLiteral("5551234");
    // A copy of the modem that differs only in its site name, so the two rows show the name taking
    // the lead and the number moving into parentheses.
    LinkSummary site = modem;
    site.site = QStringLiteral("North Weir");
    // Port 0 stands for no port and must print as "no port", not as COM0.
    LinkSummary noPort = serial(LinkRs232, 0, "", 19200, 0);
    LinkSummary noNumber = serial(LinkModem, 3, "", 9600, 0);

    struct Case {
        int32_t model;
        bool connected;
        const LinkSummary* link;
        int32_t id;
        const char* text;
    };
    const LinkSummary t2930 = tcp("192.168.0.7", 502);
    const LinkSummary t3640 = tcp("10.1.2.3", 10001);
    const LinkSummary rs485 = serial(LinkRs485, 2, "/dev/ttyUSB0", 38400, 2);
    const LinkSummary rs232 = serial(LinkRs232, 1, "/dev/pts/4", 19200, 1);
    // The rows fix which condition wins. A model outside 1 to 3 (0 or 7) gives "No meter" even
    // with a live link; a known model needs both the connected flag and a link, and lacking either
    // reads "not connected". Meter id 0 leaves out the "meter id" part.
    const Case cases[] = {
        {0, false, nullptr, 0, "No meter: not connected"},
        {0, true, &t2930, 1, "No meter: not connected"},
        {2, false, nullptr, 1, "2930: not connected"},
        {3, false, &t2930, 1, "2930+: not connected"},
        {1, true, nullptr, 0, "3640: not connected"},
        {2, true, &t2930, 1, "2930: TCP/IP 192.168.0.7:502, meter id 1"},
        {1, true, &t3640, 0, "3640: TCP/IP 10.1.2.3:10001"},
        {3, true, &rs485, 17, "2930+: RS-485 COM2 (/dev/ttyUSB0) 38400 8E1, meter id 17"},
        {1, true, &rs232, 0, "3640: RS-232 COM1 (/dev/pts/4) 19200 8O1"},
        {1, true, &modem, 0, "3640: modem 5551234 on COM1 (/dev/ttyS0) 9600 8N1"},
        {2, true, &site, 247, "2930: modem North Weir (5551234) on COM1 (/dev/ttyS0) 9600 8N1, meter id 247"},
        {2, true, &noPort, 1, "2930: RS-232 no port 19200 8N1, meter id 1"},
        {1, true, &noNumber, 0, "3640: modem (no number) on COM3 9600 8N1"},
        {7, true, &t2930, 1, "No meter: not connected"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConnectionPaneText(c.model, c.connected, c.link, c.id), QString::fromLatin1(c.text)) << c.text;
}

// What the comm center holds becomes the summary: the device a port stands
// for, and the book's name of a modem number.
TEST(ConnectionPane, SummaryOfACommCenterEntry)
{
    // LinkSummaryOf is given the file path, not the ConnectionBook object, so the names have to be
    // readable from this file.
    const QString file = testenv::freshDir(QStringLiteral("book")) + QStringLiteral("/Pelion32.set");
    ConnectionBook book(file);
    book.add(QStringLiteral("Intake"), QStringLiteral("5550000"));
    book.add(QStringLiteral("North Weir"), QStringLiteral("5551234"));
    // Only port 2 has a device here. The expected "/dev/ttyS1" can therefore come from this
    // resolver alone.
    SetPortPathResolver([](int32_t port) { return port == 2 ? QStringLiteral("/dev/ttyS1") : QString(); });

    CCommCenter center;
    const int modem = center.AddLink(0, LinkModem, 2, 9600, 0, 0, 0, 3);
    center.SetLinkPhone(modem, QStringLiteral("5551234"));
    // The address is one 32-bit number with the first octet on top: 0x0A000001 prints as 10.0.0.1.
    const int tcpEntry = center.AddLink(0x0A000001, LinkTcpIp, 0, 0, 0, 0, 502, 1);
    LinkSummary s;
    ASSERT_TRUE(LinkSummaryOf(center, modem, file, s));
    // The link entry was given only the number. "North Weir" is found by matching 5551234 in the
    // book, and it is the second entry, so taking the first would show "Intake".
    EXPECT_EQ(LinkSummaryText(s), QStringLiteral("modem North Weir (5551234) on COM2 (/dev/ttyS1) 9600 8N1"));
    ASSERT_TRUE(LinkSummaryOf(center, tcpEntry, file, s));
    EXPECT_EQ(LinkSummaryText(s), QStringLiteral("TCP/IP 10.0.0.1:502"));
    // No entry 7 was ever added, so an unknown index answers false.
    EXPECT_FALSE(LinkSummaryOf(center, 7, file, s));
    center.CloseLinkEntry(tcpEntry);
    EXPECT_FALSE(LinkSummaryOf(center, tcpEntry, file, s)) << "a closed entry has no link";
    // The resolver is set through a free function and would outlast this test, so it is emptied
    // again.
    SetPortPathResolver({});

    // This meter shares the center but never connected. The modem entry still open there must not
    // be shown as its link.
    C2930MB meter(&center);
    EXPECT_EQ(ConnectionPaneText(&meter, center, file), QStringLiteral("2930: not connected"));
    EXPECT_EQ(ConnectionPaneText(nullptr, center, file), QStringLiteral("No meter: not connected"));
}
