/*
 * Drives the real print dialog, once cancelled and once accepted. printParameters blocks while the
 * dialog is open, so each test first queues a callback that finds the active modal dialog and
 * answers it. ScriptedHost collects the messages the operator would see, and both tests expect
 * none.
 */
#include "params/param_print_renderer.h"

#include "common/pdf_text.h"
#include "common/scripted_host.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QPrintDialog>
#include <QTimer>

// The operator cancels the print dialog: nothing is printed and nothing said.
TEST(ParamPrintDialog, CancelPrintsNothing)
{
    ScriptedHost host;
    DialogParameterPrinter printer;
    setParameterPrinter(&printer);
    bool sawDialog = false;
    // The zero timer does not fire until an event loop runs, which here is the one of the modal
    // dialog. Queued after printParameters, it would come too late.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        sawDialog = dialog != nullptr;
        if (dialog)
            dialog->reject();
    });
    EXPECT_FALSE(printParameters(ParameterSet(Family::F3640), ModelCode::M3640, QStringLiteral("Title")));
    // The printer is a local object, so it is uninstalled before it goes out of scope.
    setParameterPrinter(nullptr);
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(host.messages().isEmpty());
}

// Accepting prints through the printer the dialog set up (here its PDF file).
TEST(ParamPrintDialog, AcceptPrintsThroughTheChosenPrinter)
{
    ScriptedHost host;
    DialogParameterPrinter printer;
    setParameterPrinter(&printer);
    const QString pdf = testenv::freshDir() + QStringLiteral("/dialog.pdf");
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The dialog's own file field decides where "Print to File (PDF)" goes.
        auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(fileName, nullptr);
        fileName->setText(pdf);
        dialog->accept();
    });
    printParameters(ParameterSet(Family::F2930), ModelCode::M2930, QStringLiteral("Title"));
    setParameterPrinter(nullptr);
    EXPECT_TRUE(host.messages().isEmpty()) << host.messages().join('|').toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A PDF file starts with the bytes %PDF, which tells it from other output before its text is
    // read.
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
    const QString printed = pdfText(pdf);
    EXPECT_TRUE(printed.startsWith(QStringLiteral("Title"))) << printed.left(200).toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Meter is Standard 2930")));
}
