#pragma once
// The status-bar pane of long work: what runs, a bar of its steps and a
// Cancel button (Escape in the window does the same). Shown only while work
// runs; it asks the running work to stop and never stops it itself.
#include "platform/progress.h"

#include <QPointer>
#include <QShortcut>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class ProgressPane : public QWidget {
    Q_OBJECT
public:
    // `window` gets the Escape shortcut; the pane sits in its status bar.
    explicit ProgressPane(QWidget* window, QWidget* parent = nullptr);
    ~ProgressPane() override;

    void showFrames(const std::vector<ProgressFrame>& frames);

    QLabel* label() const { return m_label; }
    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void cancel();

    QLabel* m_label;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    QPointer<QShortcut> m_escape;   // lives in `window`, which may go first
};
