// The bundled help: every topic the program can open has its page, the pages'
// links and pictures resolve inside the folder, and "?", F1 and Help Topics
// open the help browser at the right page (offscreen, real widgets).
#include "dialog_test_helpers.h"

#include "app/desktop_shell_window.h"
#include "app/model_selection_dialog.h"
#include "dialogs/custom_dialog.h"
#include "dialogs/identity_dialog.h"
#include "datalog/datalog_par_dialog.h"
#include "datalog/translate_dialog.h"
#include "dialogs/sect_par_dialog.h"
#include "dialogs/set_clock_dialog.h"
#include "dialogs/sys_par_dialog.h"
#include "dialogs/vol_set_dialog.h"
#include "graphs/chart_dialog.h"
#include "live/series_select_dialog.h"
#include "link/connect_dialog.h"
#include "link/phone_dialog.h"
#include "link/serial_settings_dialog.h"
#include "link/traffic_window.h"
#include "platform/help_page.h"
#include "widgets/help_window.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <map>

using namespace dlgtest;

namespace {

// Checks the help at two levels. The page tests scan the program's sources for the topics it opens
// and the HTML files for their links and pictures, without opening a window. The browser and key
// tests then use real widgets: they ask for a topic, click links and buttons or press F1, and read
// back which page is shown. Most of these run a desktop shell pointed at the source tree's help
// folder, while the last one records the requested topics in a scripted host instead.
QString helpDir() { return testenv::sourceDir() + QStringLiteral("/help"); }

// Returns an empty string if the file cannot be opened, so the checks on its content fail rather
// than the read itself.
QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// topic -> first place in the sources that opens it
std::map<QString, QString> topicsInSources(QStringList* nonLiteral)
{
    // Calls that pass a topic on rather than naming one.
    static const QSet<QString> forwarders{
        QStringLiteral("platform/host.h"),          QStringLiteral("platform/qt_host.h"),
        QStringLiteral("platform/qt_host.cpp"),     QStringLiteral("platform/console_host.h"),
        QStringLiteral("platform/console_host.cpp"), QStringLiteral("platform/host_relay.h"),
        QStringLiteral("dialogs/dialog_controls.h"), QStringLiteral("widgets/help_key.h"),
        QStringLiteral("widgets/help_key.cpp")};
    // Matches up to and including the opening bracket, so that the argument can be examined from
    // the end of the match. It also hits declarations and definitions of these functions, which is
    // why the files that hold them are listed as forwarders.
    static const QRegularExpression call(QStringLiteral(R"re(\b(showHelp|installHelpKey|HelpButton)\s*\()re"));
    // The topic: the first argument, or the second of installHelpKey.
    static const QRegularExpression literal(
        QStringLiteral(R"re((?:[^,()]*,\s*)?QStringLiteral\("([^"]*)"\))re"));
    std::map<QString, QString> topics;
    const QString src = testenv::sourceDir() + QStringLiteral("/src");
    QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(src).relativeFilePath(path);
        const QString text = readText(path);
        auto matches = call.globalMatch(text);
        while (matches.hasNext()) {
            const auto m = matches.next();
            // Line number for the failure message: the newlines before the match, plus one.
            const int line = text.left(m.capturedStart()).count(QLatin1Char('\n')) + 1;
            const QString where = QStringLiteral("%1:%2").arg(rel).arg(line);
            // The match is anchored right after the bracket; otherwise the pattern could run on
            // and pick up a literal from some later call.
            const auto lit = literal.match(text, m.capturedEnd(), QRegularExpression::NormalMatch,
                                           QRegularExpression::AnchorAtOffsetMatchOption);
            const bool keyCall = m.captured(1) == QStringLiteral("installHelpKey");
            // The pattern allows one argument before the literal, but that is right for
            // installHelpKey alone. For installHelpKey(this, QStringLiteral("traffic")) the topic
            // is "traffic"; for the other two functions a comma in the match means that the
            // literal is not the first argument, so the call does not count as named.
            const bool named = lit.hasMatch() && (keyCall || !lit.captured(0).contains(QLatin1Char(',')));
            // A literal topic is taken from any file, forwarders included. The emplace keeps the
            // first place found when several calls open the same topic.
            if (named)
                topics.emplace(lit.captured(1), where);
            else if (!forwarders.contains(rel))
                nonLiteral->append(where);
        }
    }
    return topics;
}

// Lists the pages directly in the folder, sorted by name; subfolders such as images are not
// searched.
QStringList helpPages()
{
    return QDir(helpDir()).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

}  // namespace

TEST(HelpPages, EveryTopicTheProgramOpensHasItsPage)
{
    QStringList nonLiteral;
    const auto topics = topicsInSources(&nonLiteral);
    // The scan must see the windows it is meant to guard.
    for (const char* known : {"index", "connect", "system_parameters", "pathvars", "recview", "traffic",
                              "model_selection", "datalog_extract", "graphsettings"})
        EXPECT_TRUE(topics.count(QString::fromLatin1(known))) << "scan missed " << known;
    // A lower bound, so that a scan that quietly stops matching fails here instead of passing with
    // nothing to check.
    EXPECT_GE(topics.size(), 30u);
    for (const auto& [topic, where] : topics)
        EXPECT_FALSE(helpPagePath(helpDir(), topic).isEmpty()) << "no page for topic \"" << topic.toStdString()
                                                               << "\" opened at " << where.toStdString();
    // A topic built at run time could not be checked here.
    EXPECT_TRUE(nonLiteral.isEmpty()) << "help topics not given as literals: " << nonLiteral.join(", ").toStdString();
}

TEST(HelpPages, LinksAndPicturesResolveInsideTheFolder)
{
    // Group 1 tells a link from a picture and group 2 is the target. Only values in double quotes
    // are recognised, so pages have to be written that way to be checked.
    static const QRegularExpression ref(QStringLiteral(R"re((href|src)\s*=\s*"([^"]*)")re"));
    // Requires at least one visible character, so a blank title counts as none.
    static const QRegularExpression title(QStringLiteral(R"re(<title>\s*([^<]*\S)\s*</title>)re"));
    const QDir dir(helpDir());
    // Symbolic links are resolved here because the targets below are compared in their canonical
    // form too.
    const QString root = dir.canonicalPath();
    const QStringList pages = helpPages();
    ASSERT_GE(pages.size(), 30);
    QSet<QString> linkedFromIndex, used;
    for (const QString& page : pages) {
        const QString text = readText(dir.filePath(page));
        EXPECT_TRUE(title.match(text).hasMatch()) << page.toStdString() << " has no title";
        auto refs = ref.globalMatch(text);
        while (refs.hasNext()) {
            const auto m = refs.next();
            const QString target = m.captured(2);
            const std::string at = page.toStdString() + ": " + target.toStdString();
            const QUrl url(target);
            // The browser opens nothing outside the folder; a page must not point there.
            EXPECT_TRUE(url.isRelative() && !url.path().startsWith(QLatin1Char('/'))) << at;
            // A target such as "#ports" has no path and means a place in the same page, so the id
            // is looked up in the text already read. There is no file to check after that.
            if (url.path().isEmpty()) {
                EXPECT_TRUE(text.contains(QStringLiteral("id=\"%1\"").arg(url.fragment()))) << at;
                continue;
            }
            const QFileInfo file(dir.filePath(url.path()));
            // This ends the whole test at the first target that does not exist, while the other
            // checks report and carry on.
            ASSERT_TRUE(file.isFile()) << at << " does not exist";
            // The added slash keeps a neighbouring folder whose name merely begins like this one,
            // such as "help2", from passing as inside.
            EXPECT_TRUE(file.canonicalFilePath().startsWith(root + QLatin1Char('/'))) << at;
            if (url.hasFragment()) {
                EXPECT_TRUE(readText(file.filePath()).contains(QStringLiteral("id=\"%1\"").arg(url.fragment()))) << at;
            }
            // Stored relative to the root, for example "images/connection_dialog.png", which is
            // the form used for the lookup of pictures below.
            used.insert(QDir(root).relativeFilePath(file.canonicalFilePath()));
            // The path is kept as written in the contents page and later compared with plain file
            // names, so "./connect.html" would not count as a link to connect.html.
            if (page == QStringLiteral("index.html") && m.captured(1) == QStringLiteral("href"))
                linkedFromIndex.insert(url.path());
        }
    }
    for (const QString& page : pages) {
        if (page != QStringLiteral("index.html")) {
            EXPECT_TRUE(linkedFromIndex.contains(page)) << page.toStdString() << " is not in the contents";
        }
    }
    // Pictures ship with the program: each is used and small.
    for (const QFileInfo& image : QDir(dir.filePath(QStringLiteral("images"))).entryInfoList(QDir::Files)) {
        EXPECT_TRUE(used.contains(QStringLiteral("images/") + image.fileName())) << image.fileName().toStdString()
                                                                                 << " is not used";
        EXPECT_EQ(image.suffix(), QStringLiteral("png")) << image.fileName().toStdString();
        // The limit is 153600 bytes for each picture.
        EXPECT_LT(image.size(), 150 * 1024) << image.fileName().toStdString();
        EXPECT_FALSE(QImage(image.filePath()).isNull()) << image.fileName().toStdString();
    }
}

namespace {

// The desktop shell with the source tree's help folder.
struct HelpShell {
    // Must stay above the shell: members are initialised in order of declaration, and the shell is
    // constructed with this folder.
    QString start = testenv::freshDir(QStringLiteral("helpshell"));
    DesktopShell shell{start};
    HelpShell()
    {
        shell.qtHost().setHelpFolder(helpDir());
        shell.frame().show();
    }
};

// Gives the bare file name of the current page, or an empty string when there is no help window or
// it is hidden. Tests use the empty result to tell that nothing was opened.
QString shownPage()
{
    CHelpWindow* w = CHelpWindow::instance();
    if (!w || !w->isVisible())
        return {};
    return QFileInfo(w->source().toLocalFile()).fileName();
}

// Clicks the link to `href` in the page shown, as the operator does.
void clickLink(QTextBrowser* browser, const QString& href)
{
    QTextDocument* doc = browser->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A fragment is a run of text with one format, so a link's text can be found by
            // comparing the anchor of its format.
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(doc);
            // The middle of the link is used so that the click lands on its text and not on an
            // edge. A link at position 40 with 6 characters is clicked at 43.
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            browser->setTextCursor(cursor);
            // Scrolling has to come before the rectangle is read, because cursorRect() is in
            // viewport coordinates and changes with the scroll position.
            browser->ensureCursorVisible();
            const QPoint at = browser->cursorRect(cursor).center();
            // The viewport, not the browser itself, receives mouse events in a scrolling widget.
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
            return;
        }
    }
    ADD_FAILURE() << "no link to " << href.toStdString() << " on the page";
}

// An overload beside the helper that takes a dialog and a name. A disabled button would swallow
// the click silently, so that is reported here.
void click(QPushButton* b)
{
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

QPushButton* button(CHelpWindow* w, const char* name) { return w->findChild<QPushButton*>(QString::fromLatin1(name)); }

// F1 as the operator presses it: in the active window.
void pressF1(QWidget* window)
{
    // Activation is asynchronous, so the key is sent once the window is active. It goes to the
    // focused widget, as a real key press would, or to the window itself if nothing has focus.
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_F1);
}

}  // namespace

TEST(HelpBrowser, OpensAtTheTopicAndFollowsLinksBackAndForward)
{
    HelpShell s;
    host().showHelp(QStringLiteral("connect"));
    CHelpWindow* w = CHelpWindow::instance();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shownPage(), QStringLiteral("connect.html"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Pelion32 Help - Connection Dialog"));
    EXPECT_EQ(w->parentWidget(), &s.shell.frame());
    // The page's picture comes from images/ beside it.
    const QVariant picture = w->browser()->document()->resource(QTextDocument::ImageResource,
                                                                QUrl(QStringLiteral("images/connection_dialog.png")));
    // The resource may be held as an image, a pixmap or raw bytes, depending on how it was loaded.
    // The check fails only if all three are empty.
    EXPECT_FALSE(picture.value<QImage>().isNull() && picture.value<QPixmap>().isNull() &&
                 picture.toByteArray().isEmpty());
    // The first page has nothing before it in the history.
    EXPECT_FALSE(button(w, "helpBack")->isEnabled());

    clickLink(w->browser(), QStringLiteral("phone_book.html"));
    EXPECT_EQ(shownPage(), QStringLiteral("phone_book.html"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Pelion32 Help - Phone (connection book)"));
    // Contents adds to the history like a link does. The history is now connect, phone_book,
    // index, so going back twice reaches connect and going forward once returns to phone_book.
    click(button(w, "helpContents"));
    EXPECT_EQ(shownPage(), QStringLiteral("index.html"));
    click(button(w, "helpBack"));
    EXPECT_EQ(shownPage(), QStringLiteral("phone_book.html"));
    click(button(w, "helpBack"));
    EXPECT_EQ(shownPage(), QStringLiteral("connect.html"));
    click(button(w, "helpForward"));
    EXPECT_EQ(shownPage(), QStringLiteral("phone_book.html"));

    // Another topic reuses the one window.
    host().showHelp(QStringLiteral("traffic"));
    EXPECT_EQ(CHelpWindow::instance(), w);
    EXPECT_EQ(shownPage(), QStringLiteral("traffic.html"));
    // Counted on the frame as well, so a second window created beside the first would be noticed.
    EXPECT_EQ(s.shell.frame().findChildren<CHelpWindow*>().size(), 1);
}

TEST(HelpBrowser, LinksOutOfTheHelpFolderAreNotFollowed)
{
    const QString root = testenv::freshDir(QStringLiteral("helplinks"));
    QDir(root).mkdir(QStringLiteral("help"));
    // The ASSERT returns from the lambda alone, not from the test. The file is flushed and closed
    // when f goes out of scope.
    const auto write = [](const QString& path, const QString& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    };
    // This page really exists, so staying on a.html shows that the link was refused and not just
    // that its target could not be found.
    write(root + QStringLiteral("/outside.html"), QStringLiteral("<html><body>outside</body></html>"));
    write(root + QStringLiteral("/help/b.html"), QStringLiteral("<html><body><p id=\"x\">b</p></body></html>"));
    write(root + QStringLiteral("/help/a.html"),
          QStringLiteral("<html><body><a href=\"../outside.html\">up</a> <a href=\"https://example.com/\">web</a> "
                         "<a href=\"file:///etc/passwd\">file</a> <a href=\"b.html#x\">b</a></body></html>"));
    CHelpWindow w;
    w.open(root + QStringLiteral("/help/a.html"));
    w.show();
    // Three ways out of the folder: climbing with a relative path, a web address and an absolute
    // file address. The page must stay the same after each.
    for (const char* href : {"../outside.html", "https://example.com/", "file:///etc/passwd"}) {
        clickLink(w.browser(), QString::fromLatin1(href));
        EXPECT_EQ(QFileInfo(w.source().toLocalFile()).fileName(), QStringLiteral("a.html")) << href;
    }
    // A link within the folder still works, which also shows that the clicks above reached the
    // page.
    clickLink(w.browser(), QStringLiteral("b.html#x"));
    EXPECT_EQ(QFileInfo(w.source().toLocalFile()).fileName(), QStringLiteral("b.html"));
}

TEST(HelpBrowser, AMissingFolderOrPageSaysHelpIsNotInstalled)
{
    HelpShell s;
    struct Case {
        QString folder;
        QString topic;
    };
    // The cases are an empty folder, no folder, an unknown topic, and a topic that climbs out and
    // back in. The last one would reach the real index page if it were simply joined to the
    // folder, yet it must be treated as having no page.
    const Case cases[] = {
        {testenv::freshDir(QStringLiteral("nohelp")), QStringLiteral("connect")},
        {QString(), QStringLiteral("index")},
        {helpDir(), QStringLiteral("no_such_window")},
        {helpDir(), QStringLiteral("../help/index")},
    };
    for (const Case& c : cases) {
        s.shell.qtHost().setHelpFolder(c.folder);
        QString text;
        // Has to be set before showHelp(), which waits for the message box. If no box appears,
        // text stays empty and the comparison below fails.
        gui::onNextModal([&](QDialog* box) {
            text = static_cast<QMessageBox*>(box)->text();
            box->accept();
        });
        host().showHelp(c.topic);
        EXPECT_EQ(text, QStringLiteral("Help is not installed.")) << c.topic.toStdString();
        EXPECT_TRUE(shownPage().isEmpty()) << c.topic.toStdString();
    }
}

TEST(HelpBrowser, HelpOverAModalDialogTakesInputAndOpensAtItsTopic)
{
    HelpShell s;
    ConnectionChoice choice;
    choice.modelCode = 2;
    QString viaButton, viaKey;
    QWidget* owner = nullptr;
    bool dialogWasOwner = false;
    gui::onNextModal([&](QDialog* d) {
        gui::child<QPushButton>(d, "helpButton")->click();
        viaButton = shownPage();
        owner = CHelpWindow::instance() ? CHelpWindow::instance()->parentWidget() : nullptr;
        // Compared inside the handler, while the dialog still exists; after run() returns, its
        // address would no longer refer to a live dialog.
        dialogWasOwner = owner == d;
        // Closed before F1 is pressed, so that viaKey reflects the key and not the page left open
        // by the button.
        CHelpWindow::instance()->close();
        pressF1(d);
        viaKey = shownPage();
        // Cancelling ends the modal loop and makes run() return false, as expected below.
        gui::child<QPushButton>(d, "cancelButton")->click();
    });
    EXPECT_FALSE(CConnect::run(choice, &s.shell.frame()));
    EXPECT_EQ(viaButton, QStringLiteral("connect.html"));
    EXPECT_EQ(viaKey, QStringLiteral("connect.html"));
    // A window beside a modal dialog would take no input; over it, it does.
    EXPECT_TRUE(dialogWasOwner);
}

TEST(HelpKeys, F1InTheMainWindowOpensTheContents)
{
    HelpShell s;
    pressF1(&s.shell.frame());
    EXPECT_EQ(shownPage(), QStringLiteral("index.html"));
}

TEST(HelpKeys, F1OpensTheTopicOfEachWindow)
{
    // Records the requested topics in a list, so no help browser opens and no help folder is
    // needed.
    ScriptedHost host;
    const QString settings = testenv::freshDir(QStringLiteral("f1")) + QStringLiteral("/Pelion32.set");
    Meter meter(ModelCode::M2930);
    struct Case {
        const char* topic;
        // A function instead of a finished window, so that each window is created only when its
        // turn comes.
        std::function<QWidget*()> make;
    };
    const Case cases[] = {
        {"model_selection", [] { return new CModelSelection; }},
        {"serial_settings", [] { return new CSerialSettings(0, 0); }},
        {"phone_book", [&] { return new CPhoneDlg(settings, false, -1); }},
        {"custom_scale", [&] { return new CCustomDlg(CCustomDlg::NewFlow, settings, 0, 1, 1, 1); }},
        {"traffic", [] { return new CTrafficWindow(nullptr); }},
        {"meter_identity", [&] { return new CIdentity(meter.get()); }},
        {"set_clock", [&] { return new CSetClock(meter.get()); }},
        {"system_parameters", [&] { return new CSysPar(meter.get()); }},
        {"section_parameters", [&] { return new CSectPar(meter.get()); }},
        {"set_volume", [&] { return new CVolSet(meter.get()); }},
        {"datalog_extract", [] { return new CDatalogExtract(nullptr); }},
        {"translate", [] { return new CTranslate(nullptr); }},
        {"dataset_list", [&] { return new CSeriesSelect(*meter.get(), CSeriesSelect::RecordView, nullptr); }},
        {"graphsettings", [] { return new CChartDlg(ChartSettings{}, nullptr); }},
    };
    for (const Case& c : cases) {
        // Destroyed at the end of each round, so one window is gone before the next takes the
        // focus. The meter is declared outside the loop and outlives the dialogs that use it.
        std::unique_ptr<QWidget> window(c.make());
        pressF1(window.get());
        // The whole list is compared, so a key press that asks for help twice fails as well as one
        // that asks for the wrong topic.
        EXPECT_EQ(host.helpTopics(), QStringList{QString::fromLatin1(c.topic)}) << c.topic;
        // Without this the topics of earlier windows would still be in the list on the next round.
        host.clear();
    }
}
