#pragma once
// The program's help browser: one window showing the bundled HTML pages,
// with Back, Forward and Contents. Links stay inside the help folder.
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QPushButton;
class QTextBrowser;

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    // Shows `pagePath` in the one help window, over the modal dialog that is
    // open (a window beside a modal dialog would take no input) or else over
    // `parent`. Creates the window on first use.
    static void showPage(const QString& pagePath, QWidget* parent);
    // The open help window, if any.
    static CHelpWindow* instance();

    explicit CHelpWindow(QWidget* parent = nullptr);

    void open(const QString& pagePath);
    QUrl source() const;
    QTextBrowser* browser() const { return m_browser; }

private:
    void follow(const QUrl& link);
    bool insideFolder(const QUrl& url) const;
    void updateTitle();

    QTextBrowser* m_browser;
    QPushButton* m_back;
    QPushButton* m_forward;
    QPushButton* m_contents;
    QString m_folder;  // canonical folder of the pages; links outside it are not followed
};
