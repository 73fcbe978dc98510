#pragma once
// The window both graphs share: the Plotix control over a row of buttons
// ("Close", "Pause", "Print", "Save", "Data Series", "Data Set", "Graph",
// two "?"), a progress bar and the status line. The buttons keep their
// distance to the bottom edge (and "Graph" and "?" to the right edge), the
// status line stretches with the width, the graph fills the rest; the
// window never gets smaller than its minimum size. It prints and saves a
// picture of itself.
#include "graphs/dgraph_ctrl_window.h"
#include "widgets/anchor_layout.h"

#include <QDialog>
#include <QImage>
#include <QSize>

class QLabel;
class QProgressBar;
class QPushButton;

// A push button at `r` that is no dialog's default, named for tests.
QPushButton* MakeGraphButton(QWidget* parent, const QString& text, const QString& name, const QRect& r);

class CGraphWindow : public QDialog {
    Q_OBJECT
public:
    ~CGraphWindow() override;

    CDgraph_ctrl& graph() { return m_graph; }
    // The smallest window size (frame included) and the same for the client area.
    QSize minimumWindowSize() const { return m_minimumWindow; }
    QString statusLineText() const;

    // The window drawn into an image of its size.
    QImage picture();
    // "Print": one page with the window's picture, as document `docName`.
    bool printPicture(const QString& docName);
    // "Save": asks for a .bmp file and writes the picture.
    bool savePicture();

protected:
    explicit CGraphWindow(QWidget* parent);

    // Creates the control in its place; false (errorString) when it cannot be.
    bool createGraph();
    // The anchors of the buttons and lines; `withProgress` adds the progress bar.
    void setUpLayout(bool withProgress);
    // Minimum height 4 x (window bottom - top of "Close"); minimum width the
    // right edge of "Data Set" from the window's left plus the widths of
    // "?" and "Graph".
    void computeMinimumSize();
    void setLayoutReady(bool ready) { m_layoutReady = ready; }
    void setStatusLine(const QString& text);
    void placeGraph();
    void resizeEvent(QResizeEvent* event) override;

    CDgraph_ctrl m_graph;
    CAnchorLayout m_anchors;
    QLabel* m_statusLine = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_dataSeries = nullptr;
    QPushButton* m_dataSet = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_graphButton = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_help2 = nullptr;

private:
    bool m_layoutReady = false;
    QSize m_minimumWindow;
};
