// QtHost offscreen: its message boxes, status bar, file dialogs, connection
// and help fall-backs, driven through the real widgets.
#include "platform/qt_host.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <functional>

namespace {
// Runs `act` on the modal widget of type T once it is shown.
template <typename T>
void whenModal(std::function<void(T*)> act)
{
    // The host's modal calls block the test in their own event loop, so whenModal must be armed
    // before the call. The timer then fires inside that loop every 10 ms. As a child of the
    // application it is still deleted if no matching widget ever shows up.
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        // No modal widget and a modal widget of another type both give null here, and the poll
        // simply tries again on the next tick.
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stop before acting: act may run events itself, and another tick would then act twice
            // on one widget. The timer is deleted later because this lambda is running from its
            // own signal.
            poll->stop();
            poll->deleteLater();
            act(w);
        }
    });
    poll->start();
}

// The host holds a pointer to the window, so the window is declared first and destroyed last.
struct QtHostTest : ::testing::Test {
    QMainWindow window;
    QtHost host{&window};
    void SetUp() override { window.show(); }
};
}

TEST_F(QtHostTest, MessageIsAModalBoxTitledPelion32)
{
    QString title, text;
    // message() returns only after the box is closed, so the texts are copied out through
    // references while the box still exists.
    whenModal<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box->parentWidget(), &window);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);  // a site or file name is never taken as markup
        // This click ends the modal loop; without it host.message() below would not return.
        box->button(QMessageBox::Ok)->click();
    });
    host.message(QStringLiteral("Unable to load parameter file"));
    EXPECT_EQ(title, QStringLiteral("Pelion32"));
    EXPECT_EQ(text, QStringLiteral("Unable to load parameter file"));
}

TEST_F(QtHostTest, QuestionAnswersWhatWasClicked)
{
    // Trying both buttons catches a host that gives a fixed answer: Yes must give true and No must
    // give false.
    for (const auto button : {QMessageBox::Yes, QMessageBox::No}) {
        whenModal<QMessageBox>([&](QMessageBox* box) {
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            box->button(button)->click();
        });
        EXPECT_EQ(host.askYesNo(QStringLiteral("Overwrite?")), button == QMessageBox::Yes);
    }
}

TEST_F(QtHostTest, StatusTextGoesToTheMainWindowsStatusBar)
{
    host.setStatusText(QStringLiteral("Retrieving block at register 125"));
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Retrieving block at register 125"));
    // A host built without a window has no status bar to write to, and the call must simply do
    // nothing.
    QtHost noWindow;
    noWindow.setStatusText(QStringLiteral("ignored")); // no window: nothing to crash on
}

TEST_F(QtHostTest, OpenFileDialogGetsTheConvertedFilterAndGivesTheChoice)
{
    const QString dir = testenv::freshDir(QStringLiteral("dialog"));
    const QString file = dir + QStringLiteral("/plant.cfg");
    // The file has to exist on disk, since a dialog in ExistingFile mode does not accept a name
    // that is missing.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    QStringList filters;
    whenModal<QFileDialog>([&](QFileDialog* d) {
        filters = d->nameFilters();
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
        d->selectFile(file);
        // accept() is protected in QFileDialog, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(d, "accept");
    });
    // The filter holds label and pattern pairs split by bars and closed by a double bar. Qt wants
    // only the labels, which already carry their patterns, so these two pairs become two name
    // filters.
    FileChoice request{QStringLiteral("Open"), QStringLiteral("Text Files (*.cfg)|*.cfg|Binary Files (*.acd)|*.acd||"),
                       QStringLiteral("cfg"), dir};
    QString chosen;
    ASSERT_TRUE(host.chooseOpenFile(request, chosen));
    EXPECT_EQ(chosen, file);
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Text Files (*.cfg)"), QStringLiteral("Binary Files (*.acd)")}));

    // Starts as true so that the check at the end also fails if the callback never ran.
    bool asksOverwrite = true;
    whenModal<QFileDialog>([&](QFileDialog* d) {
        asksOverwrite = !d->testOption(QFileDialog::DontConfirmOverwrite);
        d->reject();
    });
    // A cancelled dialog must return false and leave the caller's path as it was.
    QString untouched = QStringLiteral("keep");
    EXPECT_FALSE(host.chooseSaveFile(request, untouched));
    EXPECT_EQ(untouched, QStringLiteral("keep"));
    EXPECT_FALSE(asksOverwrite);  // the callers ask "File Exists" themselves, once
}

TEST_F(QtHostTest, FolderDialogCarriesTheCallersTitle)
{
    const QString dir = testenv::freshDir(QStringLiteral("folder"));
    QString title;
    whenModal<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        d->selectFile(dir);
        QMetaObject::invokeMethod(d, "accept");
    });
    QString path;
    ASSERT_TRUE(host.chooseFolder(QStringLiteral("Choose a folder"), path));
    EXPECT_EQ(title, QStringLiteral("Choose a folder"));
    EXPECT_EQ(path, dir);
}

TEST_F(QtHostTest, ConnectionGoesThroughTheRegisteredDialog)
{
    ConnectionChoice choice;
    // With no dialog registered, chooseConnection() blocks on a message box that has to be
    // dismissed before it can return false.
    whenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    EXPECT_FALSE(host.chooseConnection(choice)); // none registered yet: a message, then false

    QWidget* parentSeen = nullptr;
    // The callback edits the caller's choice in place, and its result becomes the result of
    // chooseConnection(). It also receives the host's window as parent for its dialog.
    host.setConnectionDialog([&](ConnectionChoice& c, QWidget* parent) {
        parentSeen = parent;
        c.protocol = 2;
        return true;
    });
    ASSERT_TRUE(host.chooseConnection(choice));
    EXPECT_EQ(choice.protocol, 2);
    EXPECT_EQ(parentSeen, &window);
}

TEST_F(QtHostTest, HelpWithoutPagesSaysSo)
{
    // A fresh folder holds no help pages, so showHelp() has to fall back to the message box.
    host.setHelpFolder(testenv::freshDir(QStringLiteral("nohelp")));
    QString text;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    host.showHelp(QStringLiteral("System Parameters"));
    EXPECT_EQ(text, QStringLiteral("Help is not installed."));
}
