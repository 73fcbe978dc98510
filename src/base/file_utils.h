#pragma once
// Shared helpers: status bar texts, path and file-name handling, existence and
// overwrite checks, folder walks, the numbered data folders, number trimming,
// reading one setting and appending a record to a file.
//
// Paths use '/' where the Windows program used a backslash. Folder listings
// come in name order (case ignored), hidden entries included, "." and ".."
// never. A pattern is a folder, '/', then a name that may hold '*' and '?'
// ("*.*" matches every name, as "*" does); wildcards match without regard to
// case, a plain name must match exactly.
#include <QString>
#include <QStringList>

#include "base/save_file.h"
#include "platform/pump.h"

// The working folder when the program started (or as set for tests).
QString StartFolder();
void setStartFolder(const QString& folder);
// StartFolder() + "/Pelion32.set", the application's own settings file.
QString AppSettingsPath();

// First pane of the main window's status bar, through the host.
void SetStatusText(const QString& text);
// "Ready..."
void SetStatusReady();

// The text before the last "." (empty without one), then the part of that
// after the last '/': "/a/report.cfg" gives "report".
QString FileTitleOf(const QString& path);
// The part after the last '/'; empty without one.
QString FileNameOf(const QString& path);
// The text after the last "." equals `extension` exactly; false without ".".
bool HasExtension(const QString& path, const QString& extension);
// `folder` followed by `name`; one of them carries the '/'.
QString JoinPath(const QString& folder, const QString& name);
// An entry of that name exists (file, folder or link); the name may be a pattern.
bool FileExists(const QString& path);
// True when nothing of that name exists, else the operator's answer to
// "File Exists\n<path>\n\nDo you wish to overwrite?".
bool ConfirmOverwrite(const QString& path);

// The first "<start>/Data/Data-<n>" (n = 1, 2, ...) that does not exist yet.
// Not created here. An entry of that name that is not a folder counts as
// taken too, since the caller could not create the folder there.
QString NextDataFolder(const QString& startFolder);
QString NextDataFolder();
// Deletes everything inside `folder` (the folder itself stays). Links are
// removed, never followed. False when something could not be removed or the
// folder is not given.
bool RemoveFolderTree(const QString& folder);
// Follows the first entry of the folder down while it is a folder; true with
// the full path when that ends at a file.
bool FirstFileInTree(const QString& folder, QString& path);
// True when the pattern matches any entry; `name` is the first match that is
// not a folder (empty when all matches are folders).
bool FirstFileMatching(const QString& pattern, QString& name);
// Entry names matching a pattern, in listing order.
QStringList ListFolder(const QString& pattern);

// Walks the entries of a pattern one name per call.
class FolderListing {
public:
    explicit FolderListing(const QString& pattern);
    // False after the last entry.
    bool next(QString& name);
    // The folder part of the pattern ("." when it had none).
    QString folder() const { return m_folder; }
private:
    QString m_folder;
    QStringList m_names;
    qsizetype m_next = 0;
};

// The operator's folder choice, titled "Choose a folder", starting at `path`.
// False when cancelled, else true with the chosen path.
bool BrowseForFolder(QString& path);

// Trims a number's text: "3.141600" gives "3.1416", "10.000" "10.0",
// "25" "25.0", "0.000" "0.0". A trailing line break is kept as one "\n".
void TrimNumberText(QString& text);
QString TrimmedNumberText(const QString& text);
// "%f" of the value, trimmed when it ends in a digit or "." (what a dialog field shows).
QString NumberText(double value);
// printf-style formatting into a new text (%s takes UTF-8).
QString FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The setting's text through a buffer of `maxLength` bytes, passing one less
// as its size: at most maxLength - 2 bytes come back.
QString ReadSettingString(const QString& group, const QString& key, const QString& defaultText, int maxLength,
                          const QString& settingsFile);

// Appends `text` (UTF-8, as given: no line-end translation) to the file,
// creating it if needed, then dispatches pending events. False when the file
// cannot be opened; a write failure shows
// "File System Error: Unable to write data record to file\n<path>" and gives
// false. A failed append leaves the file as it was.
bool AppendRecord(const QString& path, const QString& text);
// One record made of lines for several files, appended to all of them or to
// none (AppendAllOrNone), then pending events are dispatched; failures as above.
bool AppendRecordLines(const std::vector<AppendItem>& lines);
