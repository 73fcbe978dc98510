#pragma once
#include <QString>

class QProcess;

namespace testenv {
// Private folder of this test process (removed at exit); TMPDIR, HOME and the
// XDG folders point below it, so no test writes into the source tree or a real home.
QString processDir();
// A fresh empty folder below processDir().
QString freshDir(const QString& hint = QStringLiteral("work"));
// Folder holding the built programs (pelion, pelion-sim, libplotix.so, ...).
QString binDir();
QString sourceDir();
// Makes a child started by `process` die with this test process, so a test
// that ends abruptly leaves no socat or simulator behind.
void endWithTestProcess(QProcess& process);
}
