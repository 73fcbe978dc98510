// pelion32's menu reaches the live and record windows: "Display Retrieved
// Log" lists the data sets, "Go" opens the record view; the monitor's
// command has its window. Real message boxes, driven offscreen.
#include "test_path_vars_fixture.h"

#include "app/desktop_shell_window.h"
#include "common/test_env.h"
#include "live/rec_view_window.h"
#include "datalog/time_stamp.h"

#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

namespace {

TEST(ShellWindows, DisplayRetrievedLogListsAndOpensTheRecordView)
{
    const QString start = testenv::freshDir(QStringLiteral("start"));
    DesktopShell shell(start);
    shell.show();
    EXPECT_TRUE(shell.app().hasCommandDialog(cmd::PathVariables));

    // A live data set of a 3640 in the start folder's data root.
    {
        CCommCenter center;
        live::ScriptedMeter writer(&center);
        const QString folder = start + QStringLiteral("/Data/Data-1");
        ASSERT_TRUE(QDir().mkpath(folder));
        setLocalNowSource([] { return QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9)); });
        for (int i = 0; i < 2; ++i) {
            writer.fill();
            ASSERT_TRUE(writer.AppendLiveRecord(folder, QStringLiteral("03152024")));
        }
        setLocalNowSource({});
    }

    gui::ModalScript modals;
    modals.then([](QDialog* d) {   // Flowmeter Selection: the 3640
        gui::child<QComboBox>(d, "modelList")->setCurrentIndex(1);
        gui::child<QPushButton>(d, "okButton")->click();
    });
    shell.app().run(cmd::ChangeModel);
    ASSERT_NE(shell.app().meter(), nullptr);

    QString listed, viewTitle;
    modals.then([&](QDialog* d) {   // the data-set list
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Historical Data Selection"));
        listed = gui::child<QComboBox>(d, "dataSetList")->currentText();
        // From a timer of its own: the script's timer must stay free for the next dialog.
        QTimer::singleShot(0, d, [d] { gui::child<QPushButton>(d, "goButton")->click(); });
    });
    modals.then([&](QDialog* d) {   // the record view over it
        auto* view = qobject_cast<CRecView*>(d);
        ASSERT_NE(view, nullptr);
        QTimer::singleShot(50, view, [&, view] {
            viewTitle = view->windowTitle();
            view->reject();
        });
    });
    modals.then([](QDialog* d) {   // back in the list, which stays open until closed
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Historical Data Selection"));
        gui::child<QPushButton>(d, "closeButton")->click();
    });
    EXPECT_TRUE(shell.app().run(cmd::DisplayRetrievedLog));
    EXPECT_EQ(listed, QStringLiteral("Data-1: 03/15/24 14:05:09 to 03/15/24 14:05:09"));
    EXPECT_EQ(viewTitle, QStringLiteral("Record View - 03/15/24 14:05:09"));
    EXPECT_FALSE(shell.app().meter()->playback());
}

} // namespace
