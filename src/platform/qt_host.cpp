/*
 * Carries out the host's calls with Qt widgets. Message boxes and file dialogs take their parent
 * from parentWidget() and run through exec(), so the caller waits for the answer while events are
 * still dispatched. The connection dialog and the help viewer are functions registered from
 * outside, with a message box as the fallback. showProgress() creates the pane on first need,
 * passes it each frame stack and replaces it when the work moves to another window.
 */
#include "platform/qt_host.h"
#include "platform/file_filter.h"
#include "platform/help_page.h"
#include "platform/progress_pane.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>

QtHost::QtHost(QMainWindow* mainWindow) : m_mainWindow(mainWindow), m_helpFolder(defaultHelpFolder()) {}

QString QtHost::title() { return QStringLiteral("Pelion32"); }

QWidget* QtHost::parentWidget() const
{
    // The pointer turns null when the main window is destroyed; the active window then stands in,
    // and that can be null too.
    if (m_mainWindow)
        return m_mainWindow;
    return QApplication::activeWindow();
}

QObject* QtHost::dialogParent() { return parentWidget(); }

void QtHost::message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Ok, parentWidget());
    box.setTextFormat(Qt::PlainText);  // texts carry file and site names; never markup
    box.exec();
}

bool QtHost::askYesNo(const QString& text)
{
    QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::Yes | QMessageBox::No, parentWidget());
    box.setTextFormat(Qt::PlainText);
    // Enter answers Yes; closing the box in any way other than Yes returns false.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void QtHost::setStatusText(const QString& text)
{
    if (m_mainWindow)
        m_mainWindow->statusBar()->showMessage(text);
}

ProgressPane* QtHost::progressPane() const { return m_progressPane.data(); }

void QtHost::showProgress(const std::vector<ProgressFrame>& frames)
{
    // Work inside a modal window (a download, a translation, a historical
    // load) blocks the main window: its pane then goes with that window.
    QWidget* modal = QApplication::activeModalWidget();
    // A message box never becomes the owner: while one is the active modal widget, the owner is
    // the main window, which may be null.
    QWidget* owner = modal && modal != m_mainWindow && !qobject_cast<QMessageBox*>(modal) ? modal
                                                                                         : m_mainWindow.data();
    // Empty frames leave a status-bar pane in place, to be hidden below and used again. A pane
    // over a modal window is discarded even then, once the owner has changed.
    if (m_progressPane && m_progressOwner != owner && (!frames.empty() || m_progressOwner != m_mainWindow)) {
        // deleteLater() acts only when the event loop gets to it, so the pane is hidden and its
        // Escape turned off now. The pointer is cleared by hand for the same reason.
        m_progressPane->showFrames({});
        m_progressPane->deleteLater();
        m_progressPane.clear();
    }
    if (!m_progressPane) {
        // No pane is made just to be hidden, or without a window to hold it.
        if (frames.empty() || !owner)
            return;
        m_progressOwner = owner;
        if (owner == m_mainWindow) {
            // before the CAP / NUM / SCRL indicators, without stretch: the
            // meter's own texts (retries, time-outs) keep the left of the bar
            m_progressPane = new ProgressPane(m_mainWindow, m_mainWindow->statusBar());
            m_mainWindow->statusBar()->insertPermanentWidget(0, m_progressPane);
        } else {
            m_progressPane = new ProgressPane(owner, owner);
            // These flags make the child a window of its own; it is still destroyed together with
            // its owner.
            m_progressPane->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
            // the work's window keeps the keyboard; a tool window that does
            // become active passes Escape to the shortcut of that window
            m_progressPane->setAttribute(Qt::WA_ShowWithoutActivating);
            m_progressPane->setWindowTitle(owner->windowTitle());
            m_progressPane->setContentsMargins(8, 6, 8, 6);
        }
    }
    m_progressPane->showFrames(frames);
    // Only the separate window is placed by hand. Doing it on each update fits it to the new
    // content and lets it follow an owner that was moved.
    if (m_progressOwner != m_mainWindow && !frames.empty() && m_progressOwner) {
        m_progressPane->adjustSize();
        m_progressPane->move(m_progressOwner->frameGeometry().bottomLeft() + QPoint(0, 4));
    }
}

bool QtHost::chooseFile(const FileChoice& request, bool save, QString& path)
{
    QFileDialog dialog(parentWidget(), request.title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The callers ask their own "File Exists" question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, save);
    if (!request.filter.isEmpty())
        dialog.setNameFilters(qtFileFilters(request.filter));
    if (!request.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(request.defaultExtension);
    // The request's path wins over the one already in `path`; with both empty, Qt chooses the
    // starting folder.
    const QString start = request.initialPath.isEmpty() ? path : request.initialPath;
    if (!start.isEmpty()) {
        const QFileInfo info(start);
        // An existing folder is opened with nothing selected. For a file such as /data/a.dat the
        // dialog opens in /data with a.dat preselected, whether or not that file exists.
        if (info.isDir()) {
            dialog.setDirectory(start);
        } else {
            dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        }
    }
    // On Cancel `path` keeps the value the caller passed in.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().constFirst();
    return true;
}

bool QtHost::chooseOpenFile(const FileChoice& request, QString& path) { return chooseFile(request, false, path); }

bool QtHost::chooseSaveFile(const FileChoice& request, QString& path) { return chooseFile(request, true, path); }

bool QtHost::chooseFolder(const QString& title, QString& path)
{
    QFileDialog dialog(parentWidget(), title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // An empty path, or one that is not an existing folder, starts at the root folder.
    dialog.setDirectory(path.isEmpty() || !QFileInfo(path).isDir() ? QDir::rootPath() : path);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().constFirst();
    return true;
}

bool QtHost::chooseConnection(ConnectionChoice& choice)
{
    // Calling an empty std::function would throw, so an unregistered dialog is reported and counts
    // as not chosen.
    if (!m_connectionDialog) {
        message(QStringLiteral("The connection dialog is not available in this build."));
        return false;
    }
    return m_connectionDialog(choice, parentWidget());
}

void QtHost::showHelp(const QString& topic)
{
    // An empty page path and an unregistered viewer end in the same message.
    const QString page = helpPagePath(m_helpFolder, topic);
    if (page.isEmpty() || !m_helpViewer) {
        message(QStringLiteral("Help is not installed."));
        return;
    }
    m_helpViewer(page, parentWidget());
}
