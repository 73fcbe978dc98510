// `pelion plot` as a script runs it: the picture of a known data set, its
// curves found where the graph's layout puts them (the plot area is found
// in the picture itself, so fonts do not matter), PDF output, a time span,
// and the failures a script must be able to tell apart.
#include "common/program_run.h"
#include "common/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

constexpr QRgb kChart = 0xFFBFBFBF;   // the chart colour
constexpr QRgb kTotal = 0xFF6F4F00;   // palette entry 0, COLORREF 0x004F6F
constexpr QRgb kFlow1Right = 0xFFB7B7B7;

// A day of minutes: total flow 25 until noon, then 75; section 1's flow 5.
QString dataSet()
{
    const QString folder = testenv::freshDir(QStringLiteral("plot")) + QStringLiteral("/Data-7");
    QDir().mkpath(folder);
    QByteArray s, q, es;
    QDateTime t(QDate(2024, 3, 15), QTime(0, 0, 0));
    for (int i = 0; i < 1440; ++i, t = t.addSecs(60)) {
        const QByteArray stamp = t.toString(QStringLiteral("MM/dd/yy HH:mm:ss")).toLatin1();
        s += stamp + (i < 720 ? ",25.000000,1\r\n" : ",75.000000,1\r\n");
        q += stamp + ",5.000000,1.0\r\n";
        es += stamp + ",1,1,0,0,0\r\n";
    }
    for (const auto& [name, bytes] : {std::pair{"/03152024 S.csv", s}, {"/03152024 Q1.csv", q}, {"/03152024 ES.csv", es}}) {
        QFile f(folder + QLatin1String(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    return folder;
}

// The plot area's inside: the chart colour shows nowhere else, so its first
// and last pixels along the middle row and along a column of it bound it.
QRect plotArea(const QImage& img)
{
    const int midY = img.height() / 2;
    int left = -1, right = -1;
    for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, midY) == kChart) {
            if (left < 0)
                left = x;
            right = x;
        }
    int column = left + (right - left) / 3;
    while (column < right && img.pixel(column, midY) != kChart)
        ++column;
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        if (img.pixel(column, y) == kChart) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

int rowOf(const QImage& img, int x, QRgb colour, int top, int bottom)
{
    for (int y = top; y <= bottom; ++y)
        if (img.pixel(x, y) == colour)
            return y;
    return -1;
}

}  // namespace

TEST(PelionPlot, CurvesSitWhereTheirValuesAre)
{
    const QString folder = dataSet();
    const QString png = testenv::freshDir() + QStringLiteral("/day.png");
    const ProgramRun r = runPelion({QStringLiteral("plot"), folder, QStringLiteral("--vars"), QStringLiteral("Total Flow"),
                                    QStringLiteral("--right"), QStringLiteral("Flow-1"), QStringLiteral("--size"),
                                    QStringLiteral("1000x600"), QStringLiteral("-o"), png});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QImage img(png);
    ASSERT_FALSE(img.isNull());
    img = img.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(img.size(), QSize(1000, 600));
    const QRect plot = plotArea(img);
    ASSERT_GT(plot.width(), 600);
    ASSERT_GT(plot.height(), 300);
    // Left axis 0 .. 75 (the data with the initial 0 .. 10): 25 a third up, 75 at the top.
    const int quarterX = plot.left() + plot.width() / 4, threeQuarterX = plot.left() + plot.width() * 3 / 4;
    const int low = rowOf(img, quarterX, kTotal, plot.top() - 1, plot.bottom() + 1);
    const int expectedLow = plot.top() + int(plot.height() * (1.0 - 25.0 / 75.0));
    EXPECT_NEAR(low, expectedLow, 2);
    const int high = rowOf(img, threeQuarterX, kTotal, plot.top() - 1, plot.bottom() + 1);
    EXPECT_NEAR(high, plot.top(), 2);
    // Nothing of the total flow at a third of the height where the curve is high.
    EXPECT_NE(img.pixel(threeQuarterX, expectedLow), kTotal);
    // Right axis 0 .. 10 (5 and the initial range): Flow-1 halfway up.
    const int half = rowOf(img, plot.left() + plot.width() / 2 + 7, kFlow1Right, plot.top(), plot.bottom());
    EXPECT_NEAR(half, plot.top() + plot.height() / 2, 2);
}

TEST(PelionPlot, PdfAndASpanOfTheDay)
{
    const QString folder = dataSet();
    const QString dir = testenv::freshDir();
    const ProgramRun pdf = runPelion({QStringLiteral("plot"), folder, QStringLiteral("--vars"), QStringLiteral("0"),
                                      QStringLiteral("--title"), QStringLiteral("Plant 7"), QStringLiteral("-o"),
                                      dir + QStringLiteral("/day.pdf")});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {dir + QStringLiteral("/day.pdf")});
    ASSERT_TRUE(info.waitForFinished(10000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));

    // Only the morning: all 25, so the curve runs along the top of a 0 .. 25 axis.
    const QString png = dir + QStringLiteral("/morning.png");
    const ProgramRun span = runPelion({QStringLiteral("plot"), folder, QStringLiteral("--vars"), QStringLiteral("total flow"),
                                       QStringLiteral("--from"), QStringLiteral("03/15/2024 00:00:00"), QStringLiteral("--to"),
                                       QStringLiteral("03/15/2024 11:00:00"), QStringLiteral("-o"), png});
    ASSERT_EQ(span.exitCode, 0) << span.err.toStdString();
    const QImage img = QImage(png).convertToFormat(QImage::Format_RGB32);
    const QRect plot = plotArea(img);
    const int x = plot.left() + plot.width() * 3 / 4;
    EXPECT_NEAR(rowOf(img, x, kTotal, plot.top() - 1, plot.bottom() + 1), plot.top(), 2);
}

TEST(PelionPlot, FailuresAndUsage)
{
    const QString folder = dataSet();
    const QString out = testenv::freshDir() + QStringLiteral("/x.png");
    struct Case {
        QStringList args;
        int exit;
        const char* says;
    };
    const Case cases[] = {
        {{folder, "--vars", "Gain-3", "-o", out}, 1, "holds no Gain-3"},
        {{folder, "--vars", "Total Flow,Nonsense", "-o", out}, 1, "unknown variable 'Nonsense'"},
        {{folder + "/missing", "--vars", "Total Flow", "-o", out}, 1, "no data-set folder"},
        {{folder, "--vars", "Flow-5", "--model", "3640", "-o", out}, 1, "holds no Flow-5"},
        {{folder, "--vars", "Total Flow"}, 2, "-o names the picture"},
        {{folder, "--vars", "Total Flow", "-o", testenv::freshDir() + "/x.gif"}, 2, ".png or a .pdf"},
        {{folder, "--vars", "Total Flow", "--size", "10x10", "-o", out}, 2, "--size"},
        {{folder, "--vars", "Total Flow", "--from", "yesterday", "-o", out}, 2, "--from"},
        {{folder, "-o", out}, 2, "--vars"},
        {{"--vars", "Total Flow", "-o", out}, 2, "wrong number of arguments"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = runPelion(QStringList{QStringLiteral("plot")} + c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.args.join(' ').toStdString();
    }
}
