/*
 * Keeps one help window for the whole program and moves it between owners as needed. showPage
 * finds or creates the window and hands the page to open, which fixes the folder that later links
 * are checked against. A clicked link goes through follow and insideFolder before the browser
 * loads it, while Back and Forward use the browser's own history. Each change of source then
 * refreshes the title.
 */
#include "widgets/help_window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
// The QPointer turns null by itself when the window is destroyed, by closing or along with its
// owner, so the next showPage creates a new one.
QPointer<CHelpWindow>& theWindow()
{
    static QPointer<CHelpWindow> window;
    return window;
}
}  // namespace

CHelpWindow* CHelpWindow::instance() { return theWindow().data(); }

void CHelpWindow::showPage(const QString& pagePath, QWidget* parent)
{
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = parent;
    QPointer<CHelpWindow>& window = theWindow();
    if (!window) {
        window = new CHelpWindow(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
    } else if (window->parentWidget() != owner) {
        // Reparenting hides a window; keep its place and size.
        const QRect frame = window->geometry();
        // Qt::Window has to be passed again: setParent without flags would turn the window into a
        // child embedded in its owner.
        window->setParent(owner, Qt::Window);
        window->setGeometry(frame);
    }
    window->open(pagePath);
    window->show();
    window->raise();
    window->activateWindow();
}

CHelpWindow::CHelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), m_browser(new QTextBrowser(this)),
      m_back(new QPushButton(QStringLiteral("< &Back"), this)),
      m_forward(new QPushButton(QStringLiteral("&Forward >"), this)),
      m_contents(new QPushButton(QStringLiteral("&Contents"), this))
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Pelion32 Help"));
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_back->setObjectName(QStringLiteral("helpBack"));
    m_forward->setObjectName(QStringLiteral("helpForward"));
    m_contents->setObjectName(QStringLiteral("helpContents"));
    for (QPushButton* b : {m_back, m_forward, m_contents})
        b->setAutoDefault(false);
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    // Links are followed here so that none leaves the help folder.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &CHelpWindow::follow);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] { updateTitle(); });
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    // Without an index.html in the folder the button does nothing and the current page stays.
    connect(m_contents, &QPushButton::clicked, this, [this] {
        if (!m_folder.isEmpty() && QFileInfo(m_folder + QStringLiteral("/index.html")).isFile())
            m_browser->setSource(QUrl::fromLocalFile(m_folder + QStringLiteral("/index.html")));
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addWidget(m_contents);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser, 1);

    setMinimumSize(360, 260);
    // About two thirds of a 1024 x 700 screen, less on a smaller one.
    QSize size(680, 560);
    // With 800 x 600 available the limit is 720 x 540, so the window opens at 680 x 540.
    if (const QScreen* screen = this->screen())
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    resize(size);
}

void CHelpWindow::open(const QString& pagePath)
{
    const QFileInfo page(pagePath);
    // The canonical path is empty when the folder does not exist; insideFolder then refuses every
    // link.
    m_folder = page.absoluteDir().canonicalPath();
    m_browser->setSearchPaths({m_folder});
    m_browser->setSource(QUrl::fromLocalFile(page.absoluteFilePath()));
}

QUrl CHelpWindow::source() const { return m_browser->source(); }

// Both paths are canonical, so ".." and symbolic links are resolved before the comparison, and a
// missing file gives an empty path and is refused. The added slash keeps a sibling out: with the
// folder /app/help, /app/help2/a.html does not match.
bool CHelpWindow::insideFolder(const QUrl& url) const
{
    if (!url.isLocalFile() || m_folder.isEmpty())
        return false;
    const QFileInfo target(url.toLocalFile());
    const QString canonical = target.canonicalFilePath();
    return !canonical.isEmpty() && canonical.startsWith(m_folder + QLatin1Char('/'));
}

void CHelpWindow::follow(const QUrl& link)
{
    // A bare fragment such as #top scrolls within the page shown and leaves the source alone.
    if (link.isRelative() && link.path().isEmpty() && link.hasFragment()) {
        m_browser->scrollToAnchor(link.fragment());
        return;
    }
    const QUrl target = m_browser->source().resolved(link);
    // Pages of other sites or files outside the help folder are not opened.
    if (!insideFolder(target))
        return;
    m_browser->setSource(target);
}

void CHelpWindow::updateTitle()
{
    const QString base = QStringLiteral("Pelion32 Help");
    const QString title = m_browser->documentTitle();
    // The two-argument arg() fills both places at once, so a "%1" inside a page title stays as
    // text.
    setWindowTitle(title.isEmpty() || title == base ? base : QStringLiteral("%1 - %2").arg(base, title));
}
