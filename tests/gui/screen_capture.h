#pragma once
// Screenshots of windows from a real X server for the docs (run under
// xvfb-run with QT_QPA_PLATFORM=xcb and PELION_SHOT_DIR set; skipped otherwise).
#include "common/program_run.h"

#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace shots {

inline QString dir() { return qEnvironmentVariable("PELION_SHOT_DIR"); }

inline bool wanted()
{
    return !dir().isEmpty() && qEnvironmentVariable("QT_QPA_PLATFORM") == QStringLiteral("xcb");
}

// The screen area of a window, captured by ImageMagick from the X server.
inline void capture(QWidget* window, const QString& name)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(300);
    // The X server counts device pixels (QT_SCALE_FACTOR=2 doubles them).
    const qreal ratio = window->devicePixelRatioF();
    const QRect g = window->frameGeometry();
    const QRect r(QPoint(qRound(g.x() * ratio), qRound(g.y() * ratio)),
                  QSize(qRound(g.width() * ratio), qRound(g.height() * ratio)));
    const QString path = dir() + QLatin1Char('/') + name;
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
