#pragma once
// Where the bundled help page of a topic lives.
#include <QString>

// <folder>/<topic>.html when the topic is a plain name (letters, digits,
// '_', '-', '.', ' '; no path parts) and the page exists; else empty.
QString helpPagePath(const QString& helpFolder, const QString& topic);
// The bundled help folder: PELION_HELP_DIR when set, else "help" beside the
// program, else <program>/../share/pelion32/help when that exists.
QString defaultHelpFolder();
