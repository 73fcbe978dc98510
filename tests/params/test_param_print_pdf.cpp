#include "params/param_print_renderer.h"

#include "common/scripted_host.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>

namespace {

// Non-empty lines of each page, blanks collapsed (pdftotext spaces words by position).
QList<QStringList> pagesOf(const QString& text)
{
    QList<QStringList> pages;
    for (const QString& page : text.split(QLatin1Char('\f'))) {
        QStringList lines;
        for (const QString& line : page.split(QLatin1Char('\n'))) {
            // pdftotext hands back the font's ligatures (U+FB00...) as such.
            const QString s = line.normalized(QString::NormalizationForm_KC).simplified();
            if (!s.isEmpty())
                lines << s;
        }
        pages << lines;
    }
    while (!pages.isEmpty() && pages.last().isEmpty())
        pages.removeLast();
    return pages;
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(ParamPrintPdf, EachFamilysDefaultsReadBackFromThePdf)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();
    for (ModelCode model : {ModelCode::M3640, ModelCode::M2930, ModelCode::M2930Plus}) {
        SCOPED_TRACE(int(model));
        ParameterSet set = ParameterSet::forModel(model);
        DeriveMeterInfo(set);
        const QString pdf = dir + QStringLiteral("/p%1.pdf").arg(int(model));
        const QString title = QStringLiteral("Model %1 - defaults.cfg").arg(int(model));
        ASSERT_TRUE(printParametersToPdf(pdf, set, model, title));
        const QList<QStringList> printed = pagesOf(pdfText(pdf));
        const PrintLayout layout = pdfPrintoutLayout(set, model, title);
        const QList<QStringList> expected = pagesOf(printoutText(layout));
        ASSERT_GT(expected.size(), 1);
        ASSERT_EQ(printed.size(), expected.size());
        for (qsizetype p = 0; p < printed.size(); ++p)
            EXPECT_EQ(printed[p].join('\n').toStdString(), expected[p].join('\n').toStdString()) << "page " << p;
        EXPECT_EQ(printed.first().first(), title);
    }
    EXPECT_TRUE(host.messages().isEmpty());
}

TEST(ParamPrintPdf, AnUnwritableTargetIsReported)
{
    ScriptedHost host;
    EXPECT_FALSE(printParametersToPdf(testenv::freshDir() + "/no/such/folder/x.pdf",
                                      ParameterSet(Family::F2930), ModelCode::M2930, "T"));
    EXPECT_EQ(host.messages(), QStringList{"Not able to connect to printer"});
}
