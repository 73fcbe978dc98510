/*
 * Answers the core's requests without dialogs: files, folders and connections come from values
 * stored beforehand, and texts go through write() to m_err. Only a yes/no question may read m_in,
 * and only when no answer is stored and m_in is a terminal. The setters must therefore run before
 * the request they are meant to answer.
 */
#include "platform/console_host.h"

#include <QByteArray>
#include <unistd.h>

ConsoleHost::ConsoleHost(FILE* in, FILE* err) : m_in(in), m_err(err) {}

void ConsoleHost::write(const QString& text)
{
    if (!m_err)
        return;
    QByteArray bytes = text.toLocal8Bit();
    if (!bytes.endsWith('\n'))
        bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_err);
    std::fflush(m_err);
}

bool ConsoleHost::inputIsTerminal() const
{
    // A null m_in counts as no terminal, which keeps askYesNo from handing fgets a null stream.
    return m_in && isatty(fileno(m_in));
}

void ConsoleHost::message(const QString& text) { write(text); }

bool ConsoleHost::askYesNo(const QString& text)
{
    if (m_answer) {
        write(text);
        write(*m_answer ? QStringLiteral("(answered Yes by --yes)") : QStringLiteral("(answered No by --no)"));
        return *m_answer;
    }
    if (!inputIsTerminal()) {
        write(text);
        write(QStringLiteral("(no terminal to ask: answered No; pass --yes or --no to answer)"));
        return false;
    }
    write(text);
    for (;;) {
        if (m_err) {
            std::fputs("[y/n] ", m_err);
            std::fflush(m_err);
        }
        char line[64];
        // End of input or a read error counts as No; without this exit the loop would prompt
        // forever.
        if (!std::fgets(line, sizeof line, m_in)) {
            write(QStringLiteral("(no answer: No)"));
            return false;
        }
        const QString reply = QString::fromLocal8Bit(line).trimmed().toLower();
        if (reply == QLatin1String("y") || reply == QLatin1String("yes"))
            return true;
        if (reply == QLatin1String("n") || reply == QLatin1String("no"))
            return false;
    }
}

void ConsoleHost::setStatusText(const QString& text)
{
    if (m_verbose)
        write(text);
}

bool ConsoleHost::chooseOpenFile(const FileChoice&, QString& path)
{
    // On false the caller's path stays untouched, here and in the two choices below.
    if (m_openFile.isEmpty())
        return false;
    path = m_openFile;
    return true;
}

bool ConsoleHost::chooseSaveFile(const FileChoice&, QString& path)
{
    if (m_saveFile.isEmpty())
        return false;
    path = m_saveFile;
    return true;
}

bool ConsoleHost::chooseFolder(const QString&, QString& path)
{
    if (m_folder.isEmpty())
        return false;
    path = m_folder;
    return true;
}

bool ConsoleHost::chooseConnection(ConnectionChoice& choice)
{
    if (!m_connection)
        return false;
    // The assignment replaces the whole struct, so the meter's model code is kept aside and put
    // back.
    const int32_t model = choice.modelCode;
    choice = *m_connection;
    choice.modelCode = model;
    return true;
}

void ConsoleHost::showHelp(const QString& topic)
{
    write(QStringLiteral("Help is not installed for the command line (topic %1); see pelion --help.").arg(topic));
}
