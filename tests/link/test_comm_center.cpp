// The comm center: entries, the RS-485 sharing rule, connecting and closing.
#include "link/comm.h"
#include "link/comm_center.h"
#include "common/fake_link.h"
#include "common/manual_clock.h"
#include "platform/tick_clock.h"

#include "common/scripted_host.h"

#include <gtest/gtest.h>


namespace {

// Checks how a CCommCenter hands out entries, when two entries may name the same port, and what
// connecting and closing do to that port. AddLink returns an index, negative when the port is
// refused, and that index is the handle for Entry, Link, ConnectLink and CloseLinkEntry. The
// FakeLink counts opens and closes and can be made to fail an open, so the cases see port activity
// without a device. The last test stands apart and maps a dialog's answer to a link kind.
class CommCenter : public ::testing::Test {
protected:
    // The sharing flag is 1 for LinkRs485 alone, so a second RS-485 meter may join a port that a
    // second RS-232 entry is refused.
    int addSerial(int32_t kind, int32_t port, int32_t meterId = 1)
    {
        return center.AddLink(0, kind, port, 9600, 0, kind == LinkRs485 ? 1 : 0, 502, meterId);
    }

    ManualClock clock;
    ScriptedHost host;
    FakeLink peer;
    CCommCenter center;
};

TEST_F(CommCenter, EntryCarriesItsSettingsIntoTheLink)
{
    center.m_logTraffic = true;
    // The address has its first octet in the high byte: C0 A8 01 0A reads 192.168.1.10.
    const int index = center.AddLink(0xC0A8010Au, LinkTcpIp, 1, 19200, 2, 0, 5020, 7);
    ASSERT_EQ(index, 0);
    const LinkEntry* entry = center.Entry(index);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->addressText, QStringLiteral("192.168.1.10"));
    EXPECT_EQ(entry->dataBits, 8);
    EXPECT_EQ(entry->stopBits, 1);
    EXPECT_FALSE(entry->shared);
    EXPECT_EQ(entry->meterId, 7);

    CComm* link = center.Link(index);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->m_logTraffic);
    // Set to something other than 5, so the check after ConnectLink shows that connecting writes
    // the retry count.
    link->m_retries = 1;
    ASSERT_TRUE(center.ConnectLink(index, LinkTcpIp));
    EXPECT_EQ(link->m_ipAddress, QStringLiteral("192.168.1.10"));
    EXPECT_EQ(link->m_tcpPort, 5020u);
    EXPECT_EQ(link->m_baud, 19200);
    EXPECT_EQ(link->m_parity, 2);
    EXPECT_EQ(link->m_retries, 5);
    EXPECT_TRUE(link->m_isTcp);
    center.SetLinkPhone(index, QStringLiteral("123"));
    EXPECT_EQ(link->m_phone, QStringLiteral("123"));

    // Index 0 is the one entry here; 5 and -1 lie outside and must be answered with false and
    // null.
    EXPECT_FALSE(center.ConnectLink(5, LinkTcpIp));
    EXPECT_EQ(center.Link(-1), nullptr);
}

TEST_F(CommCenter, Rs485MetersShareOneLinkAndOnePort)
{
    const int a = addSerial(LinkRs485, 3, 1);
    const int b = addSerial(LinkRs485, 3, 2);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(center.Link(a), center.Link(b));
    ASSERT_TRUE(center.ConnectLink(a, LinkRs485));
    ASSERT_TRUE(center.ConnectLink(b, LinkRs485));
    EXPECT_EQ(peer.opens, 1);                       // the open port is not opened again

    // The first meter leaves: the line stays open for the second.
    center.CloseLinkEntry(a);
    // Index a is dead although the CComm it pointed to lives on through b.
    EXPECT_EQ(center.Link(a), nullptr);
    ASSERT_NE(center.Link(b), nullptr);
    EXPECT_TRUE(center.Link(b)->m_connected);
    EXPECT_EQ(peer.closes, 0);
    center.CloseLinkEntry(b);
    EXPECT_EQ(peer.closes, 1);
    EXPECT_EQ(center.Count(), 0);
}

TEST_F(CommCenter, PortInUseIsRefusedUnlessBothShare)
{
    struct Case { int32_t first, second; bool refused; };
    const Case cases[] = {
        {LinkRs232, LinkRs232, true},
        {LinkRs232, LinkRs485, true},
        {LinkRs485, LinkRs232, true},
        {LinkRs485, LinkRs485, false},
        {LinkModem, LinkRs232, true},
    };
    for (const Case& c : cases) {
        // A new center for each case, so ports taken by an earlier case cannot cause the refusal.
        CCommCenter local;
        ASSERT_EQ(local.AddLink(0, c.first, 2, 9600, 0, c.first == LinkRs485, 0, 1), 0);
        const int second = local.AddLink(0, c.second, 2, 9600, 0, c.second == LinkRs485, 0, 2);
        EXPECT_EQ(second < 0, c.refused) << c.first << " then " << c.second;
        // Other ports and network links are never in the way.
        EXPECT_GE(local.AddLink(0, c.second, 3, 9600, 0, 0, 0, 3), 0);
        // Port number 2 is already taken by a serial entry, but a TCP entry's port number does not
        // count as a claim.
        EXPECT_GE(local.AddLink(0x7F000001u, LinkTcpIp, 2, 9600, 0, 0, 502, 4), 0);
    }
}

TEST_F(CommCenter, ClosedEntryFreesItsPortForTheNextTry)
{
    const int first = addSerial(LinkRs232, 1);
    peer.failOpen = true;
    EXPECT_FALSE(center.ConnectLink(first, LinkRs232));
    // This second entry sits above the first, so closing the first leaves a gap: Count stays 2
    // until the entries above are gone too.
    const int other = addSerial(LinkRs232, 2);
    center.CloseLinkEntry(first);
    EXPECT_EQ(center.Count(), 2);                   // the other entry keeps its index
    peer.failOpen = false;
    const int again = addSerial(LinkRs232, 1);
    ASSERT_GE(again, 0);
    EXPECT_TRUE(center.ConnectLink(again, LinkRs232));
    EXPECT_NE(center.Link(other), nullptr);
    center.CloseLinkEntry(other);
    center.CloseLinkEntry(again);
    EXPECT_EQ(center.Count(), 0);
    center.CloseLinkEntry(0);                       // nothing left: no harm
}

TEST(LinkKind, OfTheConnectionDialogsAnswer)
{
    struct Case {
        int32_t protocol;
        bool modem;
        int32_t kind;
    };
    for (const Case c : {Case{LinkRs232, false, LinkRs232}, Case{LinkRs485, false, LinkRs485},
                         Case{LinkTcpIp, false, LinkTcpIp}, Case{LinkRs232, true, LinkModem},
                         Case{LinkRs485, true, LinkModem}, Case{LinkTcpIp, true, LinkTcpIp}}) {
        // The modem tick turns both serial protocols into LinkModem and leaves TCP/IP as it is.
        ConnectionChoice choice;
        choice.protocol = c.protocol;
        choice.modem = c.modem;
        EXPECT_EQ(LinkKindOf(choice), c.kind) << c.protocol << " modem " << c.modem;
    }
}

}  // namespace
