#pragma once
// F1 in a window or dialog: the program's help at that window's topic.
#include <QString>

class QShortcut;
class QWidget;

// The shortcut lives in `window`'s top-level window and goes with it.
QShortcut* installHelpKey(QWidget* window, const QString& topic);
