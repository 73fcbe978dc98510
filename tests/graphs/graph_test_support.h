#pragma once
// What the graph suites share: fixture files, and the steps that answer the
// graph windows' modal dialogs (gui::ModalScript takes one per dialog).
#include "graphs/graph_data_select_dialog.h"
#include "gui/gui_helpers.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace graphtest {

inline void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// "Data Selection": ticks `codes` (the left page's, then the right page's)
// once the caption is up, and presses OK; `caption` gets the title.
inline gui::ModalScript::Step select(std::vector<int> codes, QString* caption = nullptr)
{
    return [codes, caption](QDialog* d) {
        auto* s = qobject_cast<CGraphDataSelect*>(d);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([d] { return d->windowTitle() != QStringLiteral("Data Selection"); }));
        if (caption)
            *caption = d->windowTitle();
        EXPECT_EQ(s->shownGroup(), 0);
        for (int c : codes)
            if (c < kGraphVariables)
                s->box(c)->setChecked(true);
        gui::child<QPushButton>(d, "rightAxisButton")->click();
        for (int c : codes)
            if (c >= kGraphVariables)
                s->box(c - kGraphVariables)->setChecked(true);
        gui::child<QPushButton>(d, "okButton")->click();
    };
}

// A window's step that only waits for what comes up over it.
inline void nothing(QDialog*) {}

// Clicks once the running step has returned: a click that opens a modal
// dialog must not run inside the script's own step.
inline void later(QPushButton* b)
{
    QTimer::singleShot(0, b, [b] { b->click(); });
}

}  // namespace graphtest
