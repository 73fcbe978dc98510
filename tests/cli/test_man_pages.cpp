// The man pages name every command and option that the programs' own --help
// lists, so they cannot fall behind the programs; and they format cleanly.
#include "common/program_run.h"
#include "common/read_all.h"
#include "common/test_env.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The page as plain text: roff's escaped minus and font changes removed.
QString manText(const QString& page)
{
    QString text = QString::fromUtf8(readAll(testenv::sourceDir() + "/docs/man/" + page));
    text.replace("\\-", "-");
    text.remove(QRegularExpression("\\\\f[BIRP]"));
    text.remove("\\&");
    return text;
}

// Every option a help text names: "-v", "--log-file", "--tcp" out of
// "--tcp=ADDR"; not the dashes inside words or ranges ("1,3-5", "stop-when").
QSet<QString> optionsIn(const QString& help)
{
    QSet<QString> found;
    static const QRegularExpression option("(?<![\\w-])(--?[A-Za-z][A-Za-z0-9-]*)");
    for (auto it = option.globalMatch(help); it.hasNext();)
        found.insert(it.next().captured(1));
    return found;
}

bool namesOption(const QString& man, const QString& option)
{
    return man.contains(QRegularExpression("(?<![\\w-])" + QRegularExpression::escape(option) + "(?![\\w-])"));
}

// "log setup" out of "log setup --model ...", "edit" out of "edit IN.cfg ...".
QString commandWords(const QString& usageLine)
{
    QStringList words;
    for (const QString& w : usageLine.split(' ', Qt::SkipEmptyParts)) {
        if (!QRegularExpression("^[a-z]+$").match(w).hasMatch())
            break;
        words << w;
    }
    return words.join(' ');
}

ProgramRun run(const QString& program, const QStringList& args)
{
    ProgramRun r = runProgram(program, args);
    EXPECT_EQ(r.exitCode, 0) << program.toStdString() << " " << args.join(' ').toStdString() << r.err.toStdString();
    return r;
}

}  // namespace

TEST(ManPages, PelionNamesEveryCommandAndOptionOfItsHelp)
{
    const QString man = manText("pelion.1");
    const ProgramRun top = run("pelion", {"--help"});
    QStringList verbs;
    bool inCommands = false;
    for (const QString& line : top.out.split('\n')) {
        if (line == "Commands:") {
            inCommands = true;
        } else if (inCommands && line.startsWith("  ")) {
            verbs << line.trimmed().section(' ', 0, 0);
        } else if (inCommands) {
            break;
        }
    }
    ASSERT_GE(verbs.size(), 10) << top.out.toStdString();

    QSet<QString> options = optionsIn(top.out);
    for (const QString& verb : verbs) {
        const ProgramRun usage = run("pelion", {verb, "--help"});
        options += optionsIn(usage.out);
        // Each form of the command has its entry under COMMANDS.
        for (const QString& line : usage.out.split('\n')) {
            const QString form = line.startsWith("usage: pelion ") ? line.mid(14)
                                 : line.startsWith("       pelion ") ? line.mid(14)
                                                                     : QString();
            if (form.isEmpty())
                continue;
            const QString words = commandWords(form);
            EXPECT_TRUE(man.contains("\n.B " + words + " ") || man.contains("\n.B " + words + "\n"))
                << "no entry for '" << words.toStdString() << "'";
        }
    }
    EXPECT_TRUE(options.contains("--fields"));
    EXPECT_TRUE(options.contains("--traffic-log"));
    for (const QString& option : options)
        EXPECT_TRUE(namesOption(man, option)) << "pelion.1 does not name " << option.toStdString();
}

TEST(ManPages, PelionSimNamesEveryOptionOfItsHelp)
{
    const QString man = manText("pelion-sim.1");
    const ProgramRun help = run("pelion-sim", {"--help"});
    const QSet<QString> options = optionsIn(help.out);
    EXPECT_TRUE(options.contains("--twelve-hour"));
    EXPECT_TRUE(options.contains("-v"));
    for (const QString& option : options)
        EXPECT_TRUE(namesOption(man, option)) << "pelion-sim.1 does not name " << option.toStdString();
    // Every option is described in an entry of its own.
    for (const QString& option : options)
        EXPECT_TRUE(man.contains(QRegularExpression("\\n\\.B[IR]* " + QRegularExpression::escape(option) + "(?![\\w-])")))
            << "no entry for " << option.toStdString();
}

TEST(ManPages, FormatWithoutWarnings)
{
    for (const char* page : {"pelion.1", "pelion-sim.1"}) {
        const ProgramRun r =
            runExecutable("groff", {"-man", "-Tutf8", "-ww", "-z", testenv::sourceDir() + "/docs/man/" + page});
        EXPECT_EQ(r.exitCode, 0) << page << r.err.toStdString();
        EXPECT_EQ(r.err, QString()) << page;
    }
}
