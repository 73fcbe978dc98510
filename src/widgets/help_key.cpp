/*
 * Binds the platform's standard help key to one topic; the handler keeps its own copy of the
 * topic, so the caller's string may go.
 */
#include "widgets/help_key.h"

#include "platform/host.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

QShortcut* installHelpKey(QWidget* window, const QString& topic)
{
    auto* key = new QShortcut(QKeySequence::HelpContents, window);
    key->setObjectName(QStringLiteral("helpKey"));
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, [topic] { host().showHelp(topic); });
    return key;
}
