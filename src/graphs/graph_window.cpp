/*
 * Builds the dialog frame around a graph control and keeps its parts in place as the window is
 * resized. The constructor lays everything out at a fixed first size; a derived class then creates
 * the graph, registers the anchors, computes the minimum size and finally sets the layout-ready
 * flag. Until that flag is set, resize events move nothing. Afterwards each accepted resize moves
 * the anchored controls first and then fits the graph above the button row. Printing and saving
 * both work from a fresh grab of the whole window.
 */
#include "graphs/graph_window.h"

#include "base/anchor_rect.h"
#include "widgets/picture_file.h"
#include "widgets/window_print.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>

namespace {

// The window as laid out first, in pixels (415 x 295 dialog units).
constexpr int kWidth = 624, kHeight = 480;
constexpr int kButtonTop = 418, kButtonHeight = 26;
constexpr int kRightGap = 4;

QPushButton* makeButton(QWidget* parent, const QString& text, const char* name, const QRect& r)
{
    return MakeGraphButton(parent, text, QString::fromLatin1(name), r);
}

}  // namespace

// The parent owns the button and deletes it, so callers keep plain pointers.
QPushButton* MakeGraphButton(QWidget* parent, const QString& text, const QString& name, const QRect& r)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // A push button in a QDialog is auto-default unless told otherwise, and Enter could then press
    // it.
    b->setAutoDefault(false);
    b->setGeometry(r);
    return b;
}

CGraphWindow::CGraphWindow(QWidget* parent) : QDialog(parent)
{
    // Set before the window is first shown, because changing the flags of a visible widget hides
    // it.
    setWindowFlags((windowFlags() | Qt::WindowMinMaxButtonsHint) & ~Qt::WindowContextHelpButtonHint
                   & ~Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(kWidth, kHeight);
    const int y = kButtonTop, h = kButtonHeight;
    m_close = makeButton(this, QStringLiteral("Close"), "closeButton", QRect(6, y, 66, h));
    m_pause = makeButton(this, QStringLiteral("Pause"), "pauseButton", QRect(76, y, 66, h));
    m_print = makeButton(this, QStringLiteral("Print"), "printButton", QRect(146, y, 66, h));
    m_save = makeButton(this, QStringLiteral("Save"), "saveButton", QRect(216, y, 66, h));
    m_dataSeries = makeButton(this, QStringLiteral("Data Series"), "dataSeriesButton", QRect(286, y, 90, h));
    m_dataSet = makeButton(this, QStringLiteral("Data Set"), "dataSetButton", QRect(380, y, 76, h));
    const int helpLeft = kWidth - kRightGap - 44;
    // Both "?" buttons take the same rectangle; setUpLayout anchors one of them, m_help2 with the
    // progress bar and m_help without it.
    m_help = makeButton(this, QStringLiteral("?"), "helpButton", QRect(helpLeft, y, 44, h));
    m_help2 = makeButton(this, QStringLiteral("?"), "help2Button", QRect(helpLeft, y, 44, h));
    m_graphButton = makeButton(this, QStringLiteral("Graph"), "graphButton", QRect(helpLeft - kRightGap - 70, y, 70, h));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setTextVisible(false);
    m_progress->setGeometry(6, 448, kWidth - 12, 12);
    m_statusLine = new QLabel(QStringLiteral("Data is not being logged"), this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setFrameShape(QFrame::Panel);
    m_statusLine->setFrameShadow(QFrame::Sunken);
    m_statusLine->setGeometry(4, 462, kWidth - 8, 16);
}

CGraphWindow::~CGraphWindow() = default;

bool CGraphWindow::createGraph()
{
    // Same rectangle as placeGraph gives at the first size: 616 x 412 at (3, 2), which ends 4
    // pixels above the buttons.
    return m_graph.Create(this, QRect(3, 2, kWidth - 8, kButtonTop - 6));
}

void CGraphWindow::setUpLayout(bool withProgress)
{
    m_anchors.SetOwner(this);
    m_anchors.AddControl(m_statusLine, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM);
    if (withProgress)
        m_anchors.AddControl(m_progress, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM);
    for (QWidget* w : {m_close, m_pause, m_print, m_save, m_dataSeries, m_dataSet})
        m_anchors.AddControl(w, ANCHOR_LEFT | ANCHOR_BOTTOM);
    for (QWidget* w : {m_graphButton, withProgress ? m_help2 : m_help})
        m_anchors.AddControl(w, ANCHOR_RIGHT | ANCHOR_BOTTOM);
}

// Needs the button row in place and the real window frame, which Qt knows once the window is
// shown. With no frame and the first layout, the height is 4 x (480 - 418) = 248 and the width 456
// + 44 + 70 + 12 = 582.
void CGraphWindow::computeMinimumSize()
{
    const QRect frame = frameGeometry();
    const QPoint closeTop = mapToGlobal(m_close->geometry().topLeft());
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 to reach the edge;
    // bottom() below is treated alike.
    const QPoint dataSetRight = mapToGlobal(QPoint(m_dataSet->geometry().right() + 1, 0));
    const int height = 4 * (frame.bottom() + 1 - closeTop.y());
    // The gaps the right-hand buttons keep, so that they never cover "Data Set".
    const int width = dataSetRight.x() - frame.left() + m_help->width() + m_graphButton->width() + 3 * kRightGap;
    m_minimumWindow = QSize(width, height);
    // setMinimumSize counts the client area, while m_minimumWindow includes the frame, so the
    // frame's share is taken off.
    const QSize frameExtra = frame.size() - size();
    setMinimumSize(m_minimumWindow - frameExtra);
}

QString CGraphWindow::statusLineText() const { return m_statusLine->text(); }

void CGraphWindow::setStatusLine(const QString& text) { m_statusLine->setText(text); }

void CGraphWindow::placeGraph()
{
    if (QWidget* w = m_graph.widget())
        w->setGeometry(3, 2, (width() - 5) - 3, (m_close->geometry().top() - 4) - 2);
}

void CGraphWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Without registered anchors and a computed minimum there is nothing to apply, and a minimised
    // window has no useful size to lay out for.
    if (!m_layoutReady || isMinimized())
        return;
    const QSize least = minimumSize();
    if (width() < least.width() || height() < least.height()) {
        resize(std::max(width(), least.width()), std::max(height(), least.height()));
        return;  // the resize comes back here at its new size
    }
    // The anchors go first, since placeGraph takes the graph's height from the new top of "Close".
    m_anchors.ResizeAll();
    placeGraph();
    update();
}

QImage CGraphWindow::picture() { return grab().toImage(); }

bool CGraphWindow::printPicture(const QString& docName) { return PrintPicture(picture(), docName); }

bool CGraphWindow::savePicture() { return SavePictureAsBmp(picture()); }
