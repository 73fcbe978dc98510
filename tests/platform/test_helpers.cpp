// Conversion helpers: COLORREF, OLE dates, file error texts, dialog filters,
// help page lookup.
#include "platform/color_ref.h"
#include "platform/file_error.h"
#include "platform/file_filter.h"
#include "platform/help_page.h"
#include "platform/ole_date.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <QFile>
#include <cerrno>
#include <cmath>

// Red is the lowest byte and blue the third, the reverse of the usual RRGGBB notation: 0x00123456
// has red 0x56, green 0x34 and blue 0x12.
TEST(ColorRef, ChannelsSitLowRedToHighBlue)
{
    struct Case { uint32_t ref; int r, g, b; };
    const Case cases[] = {{0x000000FF, 255, 0, 0}, {0x0000FF00, 0, 255, 0}, {0x00FF0000, 0, 0, 255},
                          {0x00123456, 0x56, 0x34, 0x12}, {0x00FFFFFF, 255, 255, 255}};
    for (const Case& c : cases) {
        const QColor color = colorFromRef(c.ref);
        EXPECT_EQ(color, QColor(c.r, c.g, c.b)) << std::hex << c.ref;
        EXPECT_EQ(refFromColor(color), c.ref);
    }
    EXPECT_EQ(colorFromRef(0xAB123456), QColor(0x56, 0x34, 0x12)); // the top byte is no colour
    // The alpha of 10 is dropped, so the top byte is zero; 1, 2 and 3 land in the bytes from low
    // to high.
    EXPECT_EQ(refFromColor(QColor(1, 2, 3, 10)), 0x00030201u);
}

// The whole part counts days from 30 December 1899 and the fraction is the time of day, which runs
// forward even for negative dates. So 06:00 on 29 December is day -1 with fraction .25, written
// -1.25, not the -0.75 that plain subtraction would give.
TEST(OleDate, KnownDatesBothWays)
{
    struct Case { QDateTime when; double ole; };
    const Case cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 2.0},
        {QDateTime(QDate(2000, 1, 1), QTime(12, 0)), 36526.5},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
        {QDateTime(QDate(1899, 12, 30), QTime(18, 0)), 0.75},
        {QDateTime(QDate(2024, 2, 29), QTime(6, 0)), 45351.25},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(oleDateFromDateTime(c.when), c.ole) << c.when.toString().toStdString();
        EXPECT_EQ(dateTimeFromOleDate(c.ole), c.when) << c.ole;
    }
    // The fraction of a date before the epoch counts forward: -0.5 is noon of day 0.
    EXPECT_EQ(dateTimeFromOleDate(-0.5), QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
}

TEST(OleDate, RoundTripKeepsMilliseconds)
{
    const QDateTime start(QDate(2023, 3, 14), QTime(15, 9, 26, 535));
    for (int i = 0; i < 2000; ++i) {
        // The step is 2 h 11 min 59.351 s, so date, hour and millisecond all keep changing, and
        // 2000 steps span about half a year. The cast is needed because the product outgrows 32
        // bits.
        const QDateTime t = start.addMSecs(qint64(i) * 7919351);
        const QDateTime back = dateTimeFromOleDate(oleDateFromDateTime(t));
        // Wall-clock time: an hour that repeats at a clock change cannot tell its two instants apart.
        EXPECT_EQ(back.date(), t.date()) << t.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(back.time(), t.time()) << t.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(OleDate, RoundsToTheNextDayAtMidnight)
{
    // A hair under a whole day rounds to the next midnight, not to "24:00".
    EXPECT_EQ(dateTimeFromOleDate(1.0 - 1e-12), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
}

// Besides NaN and the infinities, two finite values are refused: 3e6 days lies after the year
// 9999, and -7e5 lies before the year 1.
TEST(OleDate, OutOfRangeIsInvalid)
{
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 3e6, -7e5})
        EXPECT_FALSE(dateTimeFromOleDate(bad).isValid()) << bad;
}

// Checks for the number and the path only, since the wording of a system error can vary with
// platform and language.
TEST(FileError, TextNamesCauseNumberAndPath)
{
    const QString text = fileErrorText(QStringLiteral("/no/such/file.cfg"), ENOENT);
    EXPECT_TRUE(text.contains(QString::number(ENOENT)));
    EXPECT_TRUE(text.contains(QStringLiteral("/no/such/file.cfg")));

    QFile missing(testenv::freshDir() + QStringLiteral("/absent/x.set"));
    ASSERT_FALSE(missing.open(QIODevice::ReadOnly));
    const QString fromFile = fileErrorText(missing);
    // The overload taking a QFile reports Qt's own error code, here OpenError, and not the errno
    // value used above.
    EXPECT_TRUE(fromFile.contains(QString::number(int(QFileDevice::OpenError))));
    EXPECT_TRUE(fromFile.contains(missing.fileName()));
}

// The system form is a list of description and pattern pairs separated by bars and closed by two.
// Qt wants the patterns in brackets after the description, separated by blanks instead of
// semicolons. A pattern already in the description is not repeated, and one that disagrees is
// replaced.
TEST(FileFilter, SystemFormBecomesQtForm)
{
    struct Case { const char* system; QStringList qt; };
    const Case cases[] = {
        {"Text Files (*.cfg)|*.cfg||", {"Text Files (*.cfg)"}},
        {"Text Files (*.cfg)|*.cfg|Binary Files (*.acd)|*.acd||", {"Text Files (*.cfg)", "Binary Files (*.acd)"}},
        {"Pictures|*.bmp;*.png||", {"Pictures (*.bmp *.png)"}},
        {"Data (*.dat)|*.csv||", {"Data (*.csv)"}},      // the pattern decides
        {"All Files (*.*)|*.*||", {"All Files (*.*)"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qtFileFilters(QString::fromLatin1(c.system)), c.qt) << c.system;
    // The singular function joins the same entries with two semicolons, the separator Qt's file
    // dialogs expect.
    EXPECT_EQ(qtFileFilter(QStringLiteral("A (*.a)|*.a|B (*.b)|*.b||")), QStringLiteral("A (*.a);;B (*.b)"));
}

TEST(HelpPage, OnlyPlainTopicsThatExist)
{
    const QString dir = testenv::freshDir(QStringLiteral("help"));
    QFile page(dir + QStringLiteral("/System Parameters.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    // This page really exists, but outside the help folder, so that a topic climbing out of the
    // folder has something to find.
    QFile outside(testenv::processDir() + QStringLiteral("/secret.html"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();

    EXPECT_EQ(helpPagePath(dir, QStringLiteral("System Parameters")), page.fileName());
    // Each of these must give an empty path: a topic with no page, names with a path separator,
    // the parent folder, an empty name and one starting with a dot. A blank inside a name is fine,
    // as the line above shows.
    for (const char* bad : {"Missing", "../secret", "..", "/etc/passwd", "a/b", "", ".hidden"})
        EXPECT_TRUE(helpPagePath(dir, QString::fromLatin1(bad)).isEmpty()) << bad;
}
