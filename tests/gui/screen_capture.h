#pragma once
// Screenshots from a real X server for docs/: tools/screenshots.sh runs the
// screenshot suites under xvfb-run with PELION_SHOT_DIR set; elsewhere they skip.
#include "common/program_run.h"

#include <QImage>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace shots {

inline QString folder() { return qEnvironmentVariable("PELION_SHOT_DIR"); }

// True when no screenshots are to be taken here.
inline bool unavailable()
{
    return folder().isEmpty() || qEnvironmentVariable("QT_QPA_PLATFORM") != QStringLiteral("xcb");
}

// The screen area of a window, captured by ImageMagick from the X server;
// the window's geometry scaled to the screen's pixels (QT_SCALE_FACTOR).
inline void capture(QWidget* window, const QString& name)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(300);
    const qreal scale = window->devicePixelRatioF();
    const QRect g = window->frameGeometry();
    const QRect r(QPoint(qRound(g.x() * scale), qRound(g.y() * scale)),
                  QSize(qRound(g.width() * scale), qRound(g.height() * scale)));
    const QString path = folder() + QLatin1Char('/') + name;
    const ProgramRun import = runExecutable(
        QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
         QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()), path},
        {}, 20000);
    ASSERT_EQ(import.exitCode, 0) << import.err.toStdString();
    const QImage shot(path);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), r.size());
}

}  // namespace shots
