/*
 * Builds a row of text, bar and button and refreshes it from the frame stack given to
 * showFrames(). An empty stack hides the pane and turns Escape off; any other shows it. Button and
 * shortcut both lead to cancel(), which changes the display at once; later refreshes read the same
 * request flag and keep the cancelling text.
 */
#include "platform/progress_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

ProgressPane::ProgressPane(QWidget* window, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this)), m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_escape(new QShortcut(QKeySequence(Qt::Key_Escape), window ? window : this))
{
    setObjectName(QStringLiteral("progressPane"));
    m_label->setObjectName(QStringLiteral("progressText"));
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_cancel->setObjectName(QStringLiteral("progressCancel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFixedWidth(fontMetrics().averageCharWidth() * 44);
    m_bar->setFixedWidth(fontMetrics().averageCharWidth() * 18);
    m_bar->setTextVisible(true);
    m_cancel->setToolTip(QStringLiteral("Stop after the current exchange (Esc)"));
    m_cancel->setFocusPolicy(Qt::NoFocus);   // Escape, not Space, is the key for it
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_label, 1);
    row->addWidget(m_bar);
    row->addWidget(m_cancel);
    m_escape->setContext(Qt::WindowShortcut);
    // Enabled only while frames are shown, so an idle pane does not take Escape from the window.
    m_escape->setEnabled(false);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressPane::cancel);
    connect(m_escape, &QShortcut::activated, this, &ProgressPane::cancel);
    hide();
}

// The shortcut is normally a child of `window` and would outlive the pane; if the window went
// first, the pointer is null and the delete does nothing.
ProgressPane::~ProgressPane() { delete m_escape.data(); }

void ProgressPane::cancel()
{
    RequestCancel();
    // With no scope open the request was ignored, so the button must stay usable.
    if (!CancelWasRequested())
        return;
    m_cancel->setEnabled(false);
    m_label->setText(QStringLiteral("Cancelling after the current exchange..."));
}

void ProgressPane::showFrames(const std::vector<ProgressFrame>& frames)
{
    if (frames.empty()) {
        if (m_escape)
            m_escape->setEnabled(false);
        hide();
        return;
    }
    const auto [done, total] = ProgressBar(frames);
    if (total > 0) {
        m_bar->setRange(0, total);
        m_bar->setValue(done);
        m_bar->setFormat(QStringLiteral("%v of %m"));
    } else {
        m_bar->setRange(0, 0);   // busy: no count known
    }
    const bool cancelling = CancelWasRequested();
    m_cancel->setEnabled(!cancelling);
    const QString text = cancelling ? QStringLiteral("Cancelling after the current exchange...") : ProgressText(frames);
    // The label's width is fixed, so long text is cut here and the tool tip carries it whole.
    m_label->setText(fontMetrics().elidedText(text, Qt::ElideRight, m_label->width()));
    m_label->setToolTip(text);
    if (m_escape)
        m_escape->setEnabled(true);
    show();
}
