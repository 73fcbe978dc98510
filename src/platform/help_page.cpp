/*
 * Finds a topic's HTML page in a help folder, and picks that folder from the environment, the
 * build tree or the install tree.
 */
#include "platform/help_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString helpPagePath(const QString& helpFolder, const QString& topic)
{
    // No slash can match, so the topic stays a single file name inside the folder.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_. -]*$"));
    if (helpFolder.isEmpty() || !plainName.match(topic).hasMatch() || topic.contains(QLatin1String("..")))
        return {};
    const QString path = helpFolder + QLatin1Char('/') + topic + QStringLiteral(".html");
    return QFileInfo(path).isFile() ? path : QString();
}

QString defaultHelpFolder()
{
    const QString env = qEnvironmentVariable("PELION_HELP_DIR");
    if (!env.isEmpty())
        return env;
    if (!QCoreApplication::instance())
        return {};
    // "help" beside the program in the build tree; the shared data folder
    // once installed.
    const QString bin = QCoreApplication::applicationDirPath();
    const QString beside = bin + QStringLiteral("/help");
    const QString installed = QDir::cleanPath(bin + QStringLiteral("/../share/pelion32/help"));
    // With neither folder present the result is still the one beside the program, and helpPagePath
    // then returns empty.
    if (!QFileInfo(beside).isDir() && QFileInfo(installed).isDir())
        return installed;
    return beside;
}
