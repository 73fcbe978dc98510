// The book of saved modem connections in a real settings file, and the
// texts a connection may hold (phone numbers, addresses).
#include "base/inistore.h"
#include "common/book_file.h"
#include "common/test_env.h"
#include "link/connection_book.h"

#include <gtest/gtest.h>

namespace {

// Runs ConnectionBook on a settings file on disk, writing through the book and reading with the
// ini functions, or the other way round, so the stored layout is fixed as well as the behaviour.
// Entries count from 1 and have a section each, while the count is kept in a section of its own.
// Removing an entry renumbers the later ones, and a count out of range is clamped when read. The
// last test needs no file and checks which phone and address texts are accepted.
QString freshSettings()
{
    return testenv::freshDir(QStringLiteral("book")) + QStringLiteral("/Pelion32.set");
}

using testbook::writeBook;

}  // namespace

TEST(ConnectionBook, ListsOnlyEntriesWithPhonesAndKeepsTheirNumbers)
{
    const QString file = freshSettings();
    ConnectionBook book(file);
    EXPECT_TRUE(book.listed().empty());
    EXPECT_EQ(book.add(QStringLiteral("Plant"), QStringLiteral("5551234")), 1);
    // The default of -1 can't be mistaken for a stored count, so a missing key fails the check.
    EXPECT_EQ(GetInteger(QStringLiteral("Connections\\Connection"), QStringLiteral("count"), -1, file), 1);
    EXPECT_EQ(GetString(QStringLiteral("Connections\\C-1"), QStringLiteral("nam"), QString(), file), QStringLiteral("Plant"));

    // The file changes behind the open book, and the next listed() must show it: the book may not
    // keep an old copy.
    writeBook(file, {{"North", "111"}, {"Empty", ""}, {"South", "333"}});
    const auto listed = book.listed();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].number, 1);
    // The number is the place in the book, not in the list: South is listed second but stays 3,
    // the number its section goes by.
    EXPECT_EQ(listed[1].number, 3);
    EXPECT_EQ(listed[1].phone, QStringLiteral("333"));
}

TEST(ConnectionBook, RemoveShiftsLaterEntriesDownIncludingTheFirst)
{
    const QString file = freshSettings();
    writeBook(file, {{"A", "1"}, {"B", "2"}, {"C", "3"}});
    // Only the third entry has a parfile, which proves that a shift moves more than name and
    // phone.
    SetString(BookSection(3), QStringLiteral("parfile"), QStringLiteral("c.cfg"), file);
    ConnectionBook book(file);
    EXPECT_FALSE(book.remove(0));
    EXPECT_FALSE(book.remove(4));
    ASSERT_TRUE(book.remove(1));
    EXPECT_EQ(book.count(1), 2);
    EXPECT_EQ(book.entry(1).name, QStringLiteral("B"));
    EXPECT_EQ(book.entry(2).name, QStringLiteral("C"));
    EXPECT_EQ(book.entry(2).parfile, QStringLiteral("c.cfg"));
    // After the shift C is entry 2, and its old place must read empty or it would appear twice.
    EXPECT_TRUE(book.entry(3).phone.isEmpty());
    ASSERT_TRUE(book.remove(2));
    ASSERT_EQ(book.listed().size(), 1u);
    EXPECT_EQ(book.listed()[0].name, QStringLiteral("B"));
}

TEST(ConnectionBook, ADamagedCountIsBounded)
{
    const QString file = freshSettings();
    SetInteger(QStringLiteral("Connections\\Connection"), QStringLiteral("count"), 2000000000, file);
    SetString(BookSection(2), QStringLiteral("nam"), QStringLiteral("Two"), file);
    SetString(BookSection(2), QStringLiteral("phone"), QStringLiteral("222"), file);
    ConnectionBook book(file);
    // Two billion is cut to kMaxEntries, which bounds the walk over the entries.
    EXPECT_EQ(book.count(1), ConnectionBook::kMaxEntries);
    ASSERT_EQ(book.listed().size(), 1u);
    EXPECT_EQ(book.listed()[0].number, 2);
    // The book counts as full by its count, even with one listed entry, and add answers 0.
    EXPECT_EQ(book.add(QStringLiteral("More"), QStringLiteral("1")), 0);
    EXPECT_TRUE(book.remove(2));
    EXPECT_EQ(book.count(1), ConnectionBook::kMaxEntries - 1);

    // A negative count reads as 0, so the next add gets number 1.
    SetInteger(QStringLiteral("Connections\\Connection"), QStringLiteral("count"), -5, file);
    EXPECT_EQ(book.count(1), 0);
    EXPECT_TRUE(book.listed().empty());
    EXPECT_EQ(book.add(QStringLiteral("First"), QStringLiteral("1")), 1);
}

TEST(ConnectionBook, DialCharactersAndAddresses)
{
    struct Case { const char* phone; bool ok; };
    // A semicolon or line break could end the number and begin another modem command. The last
    // text is a superscript three, a numeral that is no ASCII digit.
    for (const Case& c : {Case{"5551234", true}, Case{"9,555 1234", true}, Case{"*70#+1P555T12W3", true},
                          Case{"p555", true}, Case{"", false}, Case{"555-1234", false}, Case{"555;ATH0", false},
                          Case{"555\r\nATZ", false}, Case{"+++", false}, Case{"5\xc2\xb3", false}})
        EXPECT_EQ(IsDialablePhone(QString::fromUtf8(c.phone)), c.ok) << c.phone;

    struct Ip { const char* text; bool ok; uint32_t value; };
    for (const Ip& c : {Ip{"127.0.0.1", true, 0x7F000001}, Ip{" 10.1.2.3 ", true, 0x0A010203},
                        Ip{"255.255.255.255", true, 0xFFFFFFFF}, Ip{"256.0.0.1", false, 0}, Ip{"1.2.3", false, 0},
                        Ip{"1.2.3.4.5", false, 0}, Ip{"1..3.4", false, 0}, Ip{"a.b.c.d", false, 0},
                        Ip{"1.2.3.-4", false, 0}, Ip{"0001.2.3.4", false, 0}}) {
        uint32_t v = 0;
        EXPECT_EQ(ParseIpAddress(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}
