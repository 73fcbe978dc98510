#pragma once
// A live-logging run: the window that polls (the path-variables monitor, the
// real-time graph, `pelion poll --log`) owns one. start() finds the next free
// "Data-<n>" under the data root, takes today's prefix ("%m%d%Y") and creates
// the folder; append() writes one poll through the meter's AppendLiveRecord.
// All lines of a run go to the files of its first day's prefix, also after
// midnight. A run that is off stays off: a new run needs a new object.
//
//   CLiveLog log;
//   if (host().askYesNo("Do You want to log data to the PC?")) log.start();
//   statusLine->setText(log.statusText());
//   ... after each successful poll:  log.append(meter);  (false: logging went off)
#include <QString>

class CMeter;

class CLiveLog {
public:
    // Which window's texts a failed folder creation shows.
    enum class Owner { Monitor, Graph };

    explicit CLiveLog(Owner owner = Owner::Monitor) : m_owner(owner) {}

    // Starts a run under `dataRoot` (DataRoot() when empty). On failure shows
    // "Unable to create folder %s\n\nDatalogging will be turned off" (the
    // graph: "Unable to create folder: %s\n\n...") and stays off.
    bool start(const QString& dataRoot = {});
    // Appends the meter's current LiveData. When that fails shows "An error
    // has occurred while logging data.\n\nDatalogging will be turned off" and
    // turns the run off. False when the run is (now) off.
    bool append(CMeter& meter);
    void stop() { m_on = false; }

    bool isOn() const { return m_on; }
    const QString& folder() const { return m_folder; }
    const QString& prefix() const { return m_prefix; }
    // The status line: " Data is being logged to folder: Data-3" or
    // "  Data is not being logged"; the graph's "Data is being logged to
    // folder:Data-3" or "Data is not being logged".
    QString statusText() const;

    // The first "<root>/Data-<n>" (n = 1, 2, ...) that does not exist yet.
    static QString nextFolder(const QString& dataRoot);

private:
    Owner m_owner;
    bool m_on = false;
    QString m_folder;
    QString m_prefix;
};
