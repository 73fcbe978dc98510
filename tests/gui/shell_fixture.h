#pragma once
// The desktop shell as pelion32 builds it (controller + main window) in a
// fresh start folder, with a scripted host, shown offscreen.
#include "gui_helpers.h"

#include "app/app_controller.h"
#include "app/main_frame_window.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "meter/meter.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <memory>

struct Shell {
    QString start;
    ScriptedHost host;
    std::unique_ptr<CPelion32App> app;
    std::unique_ptr<CMainFrame> frame;

    explicit Shell(const QString& folder = testenv::freshDir(QStringLiteral("start"))) : start(folder) { open(); }

    void open()
    {
        app = std::make_unique<CPelion32App>(start);
        frame = std::make_unique<CMainFrame>(*app);
        frame->show();
    }
    // Closes the window as the operator does; true when it closed.
    bool close()
    {
        frame->close();
        return !frame->isVisible();
    }
    QString settings() const { return start + QStringLiteral("/Pelion32.set"); }

    // Answers the next "Flowmeter Selection" with a list position.
    void willChooseModel(int code, bool touchList = true)
    {
        gui::onNextModal([code, touchList](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Flowmeter Selection"));
            auto* list = gui::child<QComboBox>(d, "modelList");
            EXPECT_EQ(list->currentText(), QStringLiteral("None"));
            if (touchList)
                list->setCurrentIndex(code);
            gui::child<QPushButton>(d, "okButton")->click();
        });
    }
    bool enabled(int id) const
    {
        frame->refreshCommands();
        QAction* a = frame->action(id);
        return a && a->isEnabled();
    }
    // Runs a command through its menu item.
    void trigger(int id)
    {
        QAction* a = frame->action(id);
        ASSERT_NE(a, nullptr) << id;
        frame->refreshCommands();
        a->trigger();
    }
};
