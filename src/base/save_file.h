#pragma once
// Writing files so that a failure is never taken for success and never costs
// the previous contents. Every save of the program goes through SaveFile,
// every append of a data record through AppendAllOrNone.
//
//   SaveFile  replaces a file: the bytes go to a temporary file beside the
//       target ("." + name + ".pelion-save-" + six characters), every write
//       is checked, commit() syncs the temporary to disk and only then renames
//       it over the target. Until the rename the target is untouched; a failed
//       or abandoned save removes its temporary. A temporary that a killed
//       save left behind is removed by the next save into the same folder: a
//       save holds a lock on its temporary while it lives, so one that is not
//       locked belongs to nobody.
//       A target that exists and is neither a regular file nor a folder (a
//       device, a pipe) is written directly, with the same checks; a link is
//       followed to the file it names.
//   AppendAllOrNone  appends texts to files, each to its own file, as one
//       record: when one of them cannot be opened or written, the files
//       already appended are cut back to their former length (a file the call
//       created is removed), so a record is in all of its files or in none.
//
// Failures give false and keep the errno of the first failure.
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class SaveFile {
public:
    explicit SaveFile(const QString& target);
    ~SaveFile();   // an uncommitted temporary is removed
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    bool open();
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Sync, close, rename over the target. False when any step fails; the
    // target then keeps what it held.
    bool commit();
    void cancel();

    // errno of the first failure, 0 while none.
    int error() const { return m_error; }
    const QString& target() const { return m_target; }

private:
    bool fail(int error);

    QString m_target;
    QByteArray m_final;   // the file the rename replaces (links followed)
    QByteArray m_temp;
    int m_fd = -1;
    bool m_direct = false;
    int m_error = 0;
};

// open, write, commit. False with `error` (when given) set to the errno.
bool SaveFileContent(const QString& path, const QByteArray& bytes, int* error = nullptr);

struct AppendItem {
    QString path;
    QByteArray text;
};
struct AppendFailure {
    int error = 0;
    qsizetype item = -1;   // the entry that failed
    bool opening = false;  // it could not be opened (else: written)
};
bool AppendAllOrNone(const std::vector<AppendItem>& items, AppendFailure* failure = nullptr);

// Seams for tests: make the following file operations fail as a full disk,
// a read-only folder or a failing disk would, and stop a save just before its
// rename. Not for the program's own use.
namespace savefile_testing {
enum class Stage {
    Create,   // creating or opening a file for writing
    Write,    // one write
    Sync,     // the sync before a rename (and the close after it), the close of an append
};
struct Fault {
    Stage stage = Stage::Write;
    int error = 0;   // errno the operation fails with
    int skip = 0;    // operations of that stage that succeed first
};
void injectFault(const Fault& fault);
void clearFault();
// Runs between the sync and the rename of every save while set.
void setBeforeRename(std::function<void(const QString& temporary)> hook);
}
