// Inputs the fuzzers found, kept as cases: each once broke a documented rule.
#include "base/inistore.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <QFile>

namespace {

QString freshFile()
{
    return testenv::freshDir(QStringLiteral("inistore-fuzz")) + QStringLiteral("/f.set");
}

const QChar kZeroWidthNoBreak(0xFEFF);

}  // namespace

// A U+FEFF that starts a name or a value (not the file) is text like any
// other: it was dropped on reading, so a stored value lost its first
// character and a key written with it could not be found again.
TEST(InistoreFuzzRegressions, LeadingZeroWidthNoBreakSpaceSurvivesTheRoundTrip)
{
    const QString file = freshFile();
    const struct {
        QString key, value;
    } cases[] = {
        {QStringLiteral("Plain"), kZeroWidthNoBreak + QStringLiteral("abc")},
        {QStringLiteral("Quoted"), kZeroWidthNoBreak + QStringLiteral(" padded ")},
        {QStringLiteral(" ") + kZeroWidthNoBreak, QString()},
        {kZeroWidthNoBreak + QStringLiteral("Key"), QStringLiteral("v")},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetString(QStringLiteral("e"), c.key, c.value, file)) << c.key.toStdString();
        EXPECT_EQ(GetString(QStringLiteral("e"), c.key, QStringLiteral("missing"), file), c.value)
            << c.key.toStdString();
    }
    // The cut copy counts the same bytes it hands back.
    QString cut;
    const int length = GetString(QStringLiteral("e"), QStringLiteral("Plain"), QString(), cut, 5, file);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(cut, kZeroWidthNoBreak + QStringLiteral("a"));
    EXPECT_EQ(cut.toUtf8().size(), length);
}

// A byte order mark at the very start of the file is still skipped.
TEST(InistoreFuzzRegressions, ByteOrderMarkOfTheFileIsStillSkipped)
{
    const QString file = freshFile();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF[G]\r\nK=1\r\n");
    f.close();
    EXPECT_EQ(GetString(QStringLiteral("G"), QStringLiteral("K"), QString(), file), QStringLiteral("1"));
}
