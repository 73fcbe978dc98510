/*
 * Prints the default set of each model to a PDF, extracts its text and compares it page by page
 * with the layout built from the same set and title. A second test prints into a missing folder
 * and expects failure with one message.
 */
#include "params/param_print_renderer.h"

#include "common/pdf_text.h"
#include "common/scripted_host.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <QFile>
#include <cerrno>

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
        // More than one page is required, so that the comparison also covers a page break.
        ASSERT_GT(expected.size(), 1);
        // The loop indexes both lists with the same p, so their lengths must agree first.
        ASSERT_EQ(printed.size(), expected.size());
        for (qsizetype p = 0; p < printed.size(); ++p)
            EXPECT_EQ(printed[p].join('\n').toStdString(), expected[p].join('\n').toStdString()) << "page " << p;
        // The title must be the first line of the first page.
        EXPECT_EQ(printed.first().first(), title);
    }
    EXPECT_TRUE(host.messages().isEmpty());
}

TEST(ParamPrintPdf, AnUnwritableTargetIsReported)
{
    ScriptedHost host;
    const QString path = testenv::freshDir() + "/no/such/folder/x.pdf";
    EXPECT_FALSE(printParametersToPdf(path, ParameterSet(Family::F2930), ModelCode::M2930, "T"));
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("Error code %1 encountered opening file\n%2").arg(ENOENT).arg(path)});
}
