// Windows that fit small screens: the monitor and the record view keep every
// control apart and inside their scrolled content at any window size, every
// path column can be scrolled into view, and a section shown again while
// paused keeps the time of the poll in the title. The small dialogs show
// their titles and fields where they belong.
#include "test_path_vars_fixture.h"

#include "app/model_selection_dialog.h"
#include "base/file_utils.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "datalog/bin_record.h"
#include "datalog/data_set.h"
#include "datalog/time_stamp.h"
#include "datalog/translate_dialog.h"
#include "link/connect_dialog.h"
#include "live/path_vars_window.h"
#include "live/rec_view_window.h"
#include "widgets/display_grid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QtEndian>

namespace {

using live::ScriptedMeter;
using live::StepScript;
using Form = CPathVarsForm;

QString describe(const QWidget* w)
{
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    const QRect g = w->geometry();
    return QStringLiteral("%1 [%2,%3 %4x%5]").arg(name).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

// The visible children of `parent` (one level): none outside `parent`, no
// two overlapping. Group boxes are checked inside as well.
QStringList layoutFaults(const QWidget* parent)
{
    QStringList faults;
    QList<const QWidget*> shown;
    for (const QObject* o : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (w && !w->isWindow() && w->isVisibleTo(parent))
            shown.append(w);
    }
    const QRect inside(QPoint(0, 0), parent->size());
    for (int i = 0; i < shown.size(); ++i) {
        if (!inside.contains(shown[i]->geometry()))
            faults << describe(shown[i]) + QStringLiteral(" outside ") + describe(parent);
        for (int j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                faults << describe(shown[i]) + QStringLiteral(" overlaps ") + describe(shown[j]);
        if (qobject_cast<const QGroupBox*>(shown[i]))
            faults << layoutFaults(shown[i]);
    }
    return faults;
}

// Each path column (its heading and its last row) can be scrolled into the
// visible part of the window.
void expectPathsReachable(Form& form)
{
    QScrollArea* scroll = form.scrollArea();
    CDisplayGrid* grid = form.grid();
    for (int c = 1; c < Form::GridColumns; ++c) {
        for (int r : {0, Form::GridRows - 1}) {
            const QRect cell = grid->Cell(r, c)->rect();
            const QPoint at = grid->mapTo(form.content(), cell.center());
            scroll->ensureVisible(at.x(), at.y(), cell.width() / 2 + 1, cell.height() / 2 + 1);
            const QRect onScreen(grid->mapTo(scroll->viewport(), cell.topLeft()), cell.size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(onScreen))
                << "path " << c << " row " << r << " at " << onScreen.x() << "," << onScreen.y();
        }
    }
}

struct Fit : testing::Test {
    ScriptedHost host;
    CCommCenter center;
    ScriptedMeter meter{&center};
    QString start = testenv::freshDir(QStringLiteral("start"));
    void SetUp() override { setStartFolder(start); }
    void TearDown() override { setLocalNowSource({}); }
};

// The window sizes: larger than the layout, a 1024 x 700 screen's window,
// and smaller ones that must scroll.
const QSize kSizes[] = {{1400, 950}, {1008, 660}, {800, 560}, {500, 350}};

void checkAtEverySize(Form& form, bool recordView)
{
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QSize minimum = form.content()->minimumSize();
    // All of it is readable in a window on a 1024 x 700 screen.
    EXPECT_LE(minimum.width(), 1024 - 16);
    EXPECT_LE(minimum.height(), 700 - 40);
    for (const QSize& size : kSizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        form.resize(size);
        QCoreApplication::processEvents();
        const QSize content = form.content()->size();
        EXPECT_GE(content.width(), minimum.width());
        EXPECT_GE(content.height(), minimum.height());
        EXPECT_EQ(layoutFaults(form.content()), QStringList());
        // Scroll bars only when the window is smaller than the layout.
        const bool fits = size.width() >= minimum.width() && size.height() >= minimum.height();
        EXPECT_EQ(form.scrollArea()->horizontalScrollBar()->isVisible() ||
                      form.scrollArea()->verticalScrollBar()->isVisible(),
                  !fits);
        if (fits)
            EXPECT_EQ(form.scrollArea()->viewport()->size(), content);
        expectPathsReachable(form);
        // The buttons of the window's kind are on the content.
        for (const char* name : recordView ? std::vector<const char*>{"printButton", "saveButton", "lastButton", "closeButton", "recordHelpButton"}
                                           : std::vector<const char*>{"pauseButton", "saveButton", "closeButton", "helpButton"}) {
            auto* b = gui::child<QPushButton>(&form, name);
            ASSERT_TRUE(b) << name;
            EXPECT_TRUE(b->isVisibleTo(&form)) << name;
        }
    }
}

TEST_F(Fit, TheMonitorKeepsItsControlsApartAndScrollsBelowItsLayout)
{
    CPathVars w(meter, QStringLiteral("plant"), false, nullptr);
    StepScript script;
    script.onTimeout([&] { w.requestClose(); });
    script.when([&] { return meter.polls >= 1; }, [&] { w.togglePause(); })
        .when([&] { return !w.loopRunning(); },
              [&] {
                  checkAtEverySize(w, false);
                  w.requestClose();
              });
    w.exec();
    EXPECT_TRUE(script.done());
}

TEST_F(Fit, TheRecordViewKeepsItsControlsApartAndScrollsBelowItsLayout)
{
    C3640 reader(&center);
    const QString folder = testenv::freshDir(QStringLiteral("Data-1"));
    for (int n = 0; n < 3; ++n) {
        meter.fill();
        ASSERT_TRUE(meter.AppendLiveRecord(folder, QStringLiteral("03152024")));
    }
    CRecView view(reader, folder, DataSetKind::Csv, QStringLiteral("Data-1: a to b"), nullptr);
    StepScript script;
    script.onTimeout([&] { view.reject(); });
    script.when([&] { return gui::child<QLabel>(&view, "recordLabel")->text() == QStringLiteral("Record #1"); },
                [&] {
                    checkAtEverySize(view, true);
                    view.reject();
                });
    view.exec();
    EXPECT_TRUE(script.done());
}

TEST_F(Fit, ASectionChosenWhilePausedKeepsTheTimeOfThePoll)
{
    QDateTime now(QDate(2024, 3, 15), QTime(14, 5, 9));
    setLocalNowSource([&] { return now; });
    CPathVars w(meter, QStringLiteral("plant"), false, nullptr);
    w.show();
    int polls = 0;
    StepScript script;
    script.onTimeout([&] { w.requestClose(); });
    script.when([&] { return meter.polls >= 1; }, [&] { w.togglePause(); })
        .when([&] { return !w.loopRunning(); },
              [&] {
                  polls = meter.polls;
                  EXPECT_EQ(w.windowTitle(), QStringLiteral("plant Fri Mar 15 14:05:09 2024"));
                  now = now.addSecs(75);
                  gui::child<QRadioButton>(&w, "section2")->click();
                  EXPECT_EQ(w.fieldText(Form::Flow), QStringLiteral("101.123"));
                  EXPECT_EQ(w.windowTitle(), QStringLiteral("plant Fri Mar 15 14:05:09 2024"));
                  // A poll after resuming renews it.
                  w.togglePause();
              })
        .when([&] { return meter.polls > polls; },
              [&] {
                  EXPECT_EQ(w.windowTitle(), QStringLiteral("plant Fri Mar 15 14:06:24 2024"));
                  w.requestClose();
              });
    w.exec();
    EXPECT_TRUE(script.done());
}

// Over the main window's client area, but never pushed off the screen by a
// main window that sits low or far right.
TEST_F(Fit, TheMonitorOpensOnTheScreen)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QPoint& where : {QPoint(20, 30), QPoint(room.right() - 300, room.bottom() - 200)}) {
        QMainWindow frame;
        frame.setCentralWidget(new QWidget);
        frame.resize(640, 480);
        frame.move(where);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        CPathVars w(meter, QStringLiteral("plant"), false, &frame);
        EXPECT_TRUE(room.contains(QRect(w.pos(), w.size()))) << where.x() << "," << where.y();
        if (where == QPoint(20, 30)) {
            // Room below the menu; the width of this small screen it takes all of.
            EXPECT_EQ(w.pos().y(), frame.centralWidget()->mapToGlobal(QPoint(0, 0)).y());
        }
        // Opening without a connection closes it at once.
        meter.connected = false;
        host.clear();
        w.exec();
        meter.connected = true;
    }
}

TEST(SmallDialogs, FlowmeterSelectionShowsItsWholeTitle)
{
    CModelSelection dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The title bar's text: the caption font, plus room for the frame's
    // buttons (three at about a title-bar height each).
    const QFont caption = QApplication::font("QMdiSubWindowTitleBar");
    const int title = QFontMetrics(caption).horizontalAdvance(dialog.windowTitle());
    const int buttons = 3 * dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    EXPECT_GE(dialog.width(), title + buttons);
    EXPECT_GE(dialog.minimumWidth(), title + buttons);
}

TEST(SmallDialogs, TheConnectionFieldsStartBesideTheirLabels)
{
    ScriptedHost host;
    const QString settings = testenv::freshDir(QStringLiteral("connect")) + QStringLiteral("/Pelion32.set");
    for (int model : {1, 2}) {
        SCOPED_TRACE(model);
        ConnectionChoice given;
        given.modelCode = model;
        given.meterId = 1;
        CConnect dialog(given, settings, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        for (int width : {dialog.width(), dialog.width() + 300}) {
            dialog.resize(width, dialog.height());
            QCoreApplication::processEvents();
            auto* label = gui::child<QLabel>(&dialog, "portLabel");
            auto* port = gui::child<QComboBox>(&dialog, "portList");
            auto* book = gui::child<QComboBox>(&dialog, "connectToList");
            auto* connectTo = gui::child<QLabel>(&dialog, "connectToLabel");
            // The fields' column starts right after the widest label and
            // takes the rest of the width.
            const int labels = std::max(label->sizeHint().width(), connectTo->sizeHint().width());
            EXPECT_LE(port->x(), label->x() + labels + 24) << width;
            EXPECT_EQ(port->x(), book->x());
            EXPECT_GE(port->geometry().right(), dialog.width() * 3 / 4) << width;
        }
    }
}

// The translation's lines grow the dialog instead of being cut, whatever
// the length of the destination folder.
TEST(SmallDialogs, TheTranslationLinesAreNeverCut)
{
    ScriptedHost host;
    const QString start = testenv::freshDir(QStringLiteral("a-start-folder-with-a-rather-long-name-for-the-plant"));
    setStartFolder(start);
    QDir().mkpath(DataRoot());
    const QString bin = start + QStringLiteral("/plant.bin");
    QByteArray bytes(60 * BinRecordBytes, '\0');
    for (int r = 0; r < 60; ++r) {
        qToLittleEndian(uint32_t(24) | 3u << 16 | 15u << 24, bytes.data() + r * BinRecordBytes);
        qToLittleEndian(uint32_t(r) << 16, bytes.data() + r * BinRecordBytes + 4);
    }
    QFile f(bin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    CTranslate dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    host.queueOpenFile(bin);
    gui::child<QPushButton>(&dialog, "inputButton")->click();
    QCoreApplication::processEvents();
    for (const char* name : {"inputLine", "destinationLine", "recordsLine"}) {
        auto* line = gui::child<QLabel>(&dialog, name);
        ASSERT_TRUE(line) << name;
        EXPECT_TRUE(line->isVisible()) << name;
        EXPECT_GE(line->width(), line->sizeHint().width()) << name << ": " << line->text().toStdString();
    }
    EXPECT_TRUE(gui::child<QLabel>(&dialog, "destinationLine")->text().contains(start));
}

} // namespace
