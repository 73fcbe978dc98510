#pragma once
// Where the bundled help page of a topic lives.
#include <QString>

// <folder>/<topic>.html when the topic is a plain name (letters, digits,
// '_', '-', '.', ' '; no path parts) and the page exists; else empty.
QString helpPagePath(const QString& helpFolder, const QString& topic);
// The bundled help folder: "help" beside the program, or PELION_HELP_DIR.
QString defaultHelpFolder();
