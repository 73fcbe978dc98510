/*
 * Reads, extends and edits a numbered list kept in a settings file. The object holds only the
 * path, so each call asks the file again. count() is the gate: entry(), entries(), add() and
 * edit() consult it first, and a damaged count makes them return nothing or refuse. lookup() works
 * on a list already read and turns a path's stored values back into an entry number.
 */
#include "dialogs/transducer_list.h"
#include "base/inistore.h"

namespace {
const QString kModelsGroup = QStringLiteral("Transducers\\Models");
}

// lookup() tests this product for exact equality with a stored delay. Other arithmetic, such as a
// product in double, could round differently and stop stored delays from matching their entry.
float PathSigDelayOf(Family family, float sigdySeconds)
{
    // The same product the 2930 text file reader forms for a delay in seconds.
    return family == Family::F3640 ? sigdySeconds : sigdySeconds * 1000000.0f;
}

std::optional<int> TransducerListFile::count() const
{
    const int n = GetInteger(kModelsGroup, QStringLiteral("count"), 0, m_path);
    // 0 and 256 pass; -1 and 257 mark the list as damaged. The upper bound also limits the loop in
    // entries().
    if (n < 0 || n > kMaxEntries)
        return std::nullopt;
    return n;
}

std::optional<TransducerEntry> TransducerListFile::entry(int n) const
{
    // A damaged count is taken as 0 here, so any n is refused.
    const int total = count().value_or(0);
    if (n < 1 || n > total)
        return std::nullopt;
    const QString g = group(n);
    TransducerEntry e;
    GetString(g, QStringLiteral("Model"), kDefaultModel, e.model, kModelBytes, m_path);
    e.freq = GetFloat(g, QStringLiteral("Freq"), kDefaultFreq, m_path);
    e.sigdy = GetFloat(g, QStringLiteral("Sigdy"), kDefaultSigdy, m_path);
    return e;
}

QVector<TransducerEntry> TransducerListFile::entries() const
{
    QVector<TransducerEntry> out;
    const int total = count().value_or(0);
    for (int n = 1; n <= total; ++n)
        out.append(*entry(n));
    return out;
}

int TransducerListFile::lookup(const QVector<TransducerEntry>& entries, Family family, float freq, float sigDelay)
{
    // Positions start at 0 and transducer numbers at 1: a match at position 2 returns 3, which
    // leaves 0 free for "Unknown".
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].freq == freq && PathSigDelayOf(family, entries[i].sigdy) == sigDelay)
            return i + 1;
    return 0;
}

QString TransducerListFile::damagedText() const
{
    return QStringLiteral("The transducer list in\n%1\nhas a damaged count.\n\n"
                          "Only \"Unknown\" is offered and the list is left unchanged.")
        .arg(m_path);
}

std::optional<int> TransducerListFile::add(const QString& model, float freq, float sigdy, QString& error) const
{
    const auto total = count();
    if (!total) {
        error = damagedText();
        return std::nullopt;
    }
    const int n = *total + 1;
    if (n > kMaxEntries) {
        error = QStringLiteral("The transducer list in\n%1\nis full.").arg(m_path);
        return std::nullopt;
    }
    const QString g = group(n);
    // The || chain stops at the first failed write, so the count is raised only when the three
    // keys were written. After a failure the partial group lies beyond the old count, where
    // entry() does not reach it, and the next add() uses the same number again. The name is cut to
    // 19 characters to fit the 20 that entry() reads with.
    if (!SetFloat(g, QStringLiteral("Sigdy"), sigdy, m_path) || !SetFloat(g, QStringLiteral("Freq"), freq, m_path) ||
        !SetString(g, QStringLiteral("Model"), model.left(kModelBytes - 1), m_path) ||
        !SetInteger(kModelsGroup, QStringLiteral("count"), n, m_path)) {
        error = QStringLiteral("Unable to write the transducer list file\n%1").arg(m_path);
        return std::nullopt;
    }
    return n;
}

bool TransducerListFile::edit(int n, float freq, float sigdy, QString& error) const
{
    // entry() would refuse a damaged list as well; testing the count first gives that case its own
    // message.
    if (!count()) {
        error = damagedText();
        return false;
    }
    if (!entry(n)) {
        error = QStringLiteral("There is no transducer %1 in\n%2").arg(n).arg(m_path);
        return false;
    }
    const QString g = group(n);
    if (!SetFloat(g, QStringLiteral("Sigdy"), sigdy, m_path) || !SetFloat(g, QStringLiteral("Freq"), freq, m_path)) {
        error = QStringLiteral("Unable to write the transducer list file\n%1").arg(m_path);
        return false;
    }
    return true;
}
