/*
 * Keeps numbered lists of labelled scale factors in an ini file, one set per unit system. Reads go
 * back to the file on each call, so an object holds no list that could go stale, just the path and
 * the unit name. The add and edit methods and the lookups check a count first; countOf tells a
 * usable count from a damaged one, which stops any write. The lookups search with match and, on a
 * miss, write an entry themselves. New entries are written before the count that makes them
 * visible.
 */
#include "dialogs/scale_list.h"
#include "base/inistore.h"

#include <cmath>

// The unit name is worked out once here, so switching between English and Metric needs a new
// object.
ScaleListFile::ScaleListFile(QString path, int32_t englishMetric)
    : m_path(std::move(path)), m_units(unitSystem(englishMetric))
{
}

QString ScaleListFile::unitSystem(int32_t englishMetric)
{
    return englishMetric == 0 ? QStringLiteral("English") : QStringLiteral("Metric");
}

QString ScaleListFile::flowsGroup() const { return m_units + QStringLiteral("\\Flows"); }
QString ScaleListFile::flowGroup(int flow) const { return QStringLiteral("%1\\Flow-%2").arg(m_units).arg(flow); }

// An absent key falls back to 0, so a missing list counts as empty, not damaged. Counts of 0 and
// 256 pass; -1 and 257 give nullopt.
std::optional<int> ScaleListFile::countOf(const QString& group, const QString& key) const
{
    const int n = GetInteger(group, key, 0, m_path);
    if (n < 0 || n > kMaxEntries)
        return std::nullopt;
    return n;
}

std::optional<int> ScaleListFile::flowCount() const { return countOf(flowsGroup(), QStringLiteral("count")); }

std::optional<int> ScaleListFile::volumeCount(int flow) const
{
    // A flow number outside the list yields 0, not nullopt, so callers can't tell a missing flow
    // scale from one without volumes. With count=3, flow 4 gives 0; with a damaged flow count
    // every flow gives nullopt. Code that writes volumes must therefore check the flow itself.
    const auto flows = flowCount();
    if (!flows || flow < 1 || flow > *flows)
        return flows ? std::optional<int>(0) : std::nullopt;
    return countOf(flowGroup(flow), QStringLiteral("volcnt"));
}

QVector<ScaleEntry> ScaleListFile::flowScales() const
{
    QVector<ScaleEntry> out;
    const int n = flowCount().value_or(0);
    for (int i = 1; i <= n; ++i) {
        const QString g = flowGroup(i);
        ScaleEntry e;
        GetString(g, QStringLiteral("lbl"), QString(), e.label, kLabelBytes, m_path);
        e.value = GetFloat(g, QStringLiteral("val"), 0.0f, m_path);
        out.append(e);
    }
    return out;
}

QVector<ScaleEntry> ScaleListFile::volumeScales(int flow) const
{
    QVector<ScaleEntry> out;
    const int n = volumeCount(flow).value_or(0);
    // All volumes of a flow scale share its group and differ by the number in the key, whereas
    // each flow scale has a group of its own.
    const QString g = flowGroup(flow);
    for (int m = 1; m <= n; ++m) {
        ScaleEntry e;
        GetString(g, QStringLiteral("vlbl-%1").arg(m), QString(), e.label, kLabelBytes, m_path);
        e.value = GetFloat(g, QStringLiteral("vval-%1").arg(m), 0.0f, m_path);
        out.append(e);
    }
    return out;
}

std::optional<int> ScaleListFile::match(const QVector<ScaleEntry>& entries, float factor)
{
    for (int i = 0; i < entries.size(); ++i) {
        const float v = entries[i].value;
        if (v == 0.0f)
            continue;   // a factor of 0 would divide by zero
        // The tolerance is relative to the stored factor: a stored 100 accepts 100.05 (0.0005) but
        // not 100.2 (0.002). A factor that is not a number fails both tests and so matches
        // nothing.
        if (v == factor || std::fabs(1.0 - double(factor) / double(v)) < 0.001)
            return i;
    }
    return std::nullopt;
}

QString ScaleListFile::damagedText(const QString& what) const
{
    // The three-argument arg() substitutes in a single pass, so a percent sign followed by a digit
    // in the path is not taken for a placeholder.
    return QStringLiteral("The %1 of the %2 units in\n%3\nhas a damaged count.\n\n"
                          "The list is not used and is left unchanged.")
        .arg(what, m_units.toLower(), m_path);
}

QString ScaleListFile::writeFailedText() const
{
    return QStringLiteral("Unable to write the scaling list file\n%1").arg(m_path);
}

bool ScaleListFile::writeEntry(const QString& group, const QString& labelKey, const QString& valueKey,
                               const QString& label, const QString& valueText, QString& error) const
{
    // The value is not attempted once the label has failed. The count is left to the callers, so a
    // half-written new entry stays outside the list.
    if (!SetString(group, labelKey, label, m_path) || !SetString(group, valueKey, valueText, m_path)) {
        error = writeFailedText();
        return false;
    }
    return true;
}

// Serves both kinds of list. The checks come first, then the search, and the file is written only
// when nothing matches.
std::optional<ScaleListFile::Lookup> ScaleListFile::lookup(bool volume, int flow, float factor, QString& error) const
{
    const std::optional<int> count = volume ? volumeCount(flow) : flowCount();
    if (!count) {
        error = damagedText(volume ? QStringLiteral("volume scales of flow scale %1").arg(flow)
                                   : QStringLiteral("flow scales"));
        return std::nullopt;
    }
    // volumeCount reports 0 for a flow scale that doesn't exist; without this test a volume would
    // be written into a group the list doesn't cover.
    if (volume && (flow < 1 || flow > flowCount().value_or(0))) {
        error = QStringLiteral("There is no flow scale %1 in\n%2").arg(flow).arg(m_path);
        return std::nullopt;
    }
    const QVector<ScaleEntry> entries = volume ? volumeScales(flow) : flowScales();
    if (const auto hit = match(entries, factor))
        return Lookup{*hit, false};

    // Slots count from 1. With four entries and the second one "Unknown", slot becomes 2, its old
    // factor is replaced and the count stays 4. With no "Unknown" entry slot is 5 and the count is
    // raised below.
    int slot = *count + 1;
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].label == kUnknown) {
            slot = i + 1;
            break;
        }
    // Can be reached only when appending, since a reused slot never exceeds the count. 256 entries
    // without an "Unknown" one give slot 257 and are refused.
    if (slot > kMaxEntries) {
        error = QStringLiteral("The list in\n%1\nis full.").arg(m_path);
        return std::nullopt;
    }
    // A later lookup of 0 again matches nothing, but it finds the same "Unknown" entry and doesn't
    // lengthen the list.
    const float stored = (factor == 0.0f || !std::isfinite(factor)) ? 1.0f : factor;
    const QString group = volume ? flowGroup(flow) : flowGroup(slot);
    const QString labelKey = volume ? QStringLiteral("vlbl-%1").arg(slot) : QStringLiteral("lbl");
    const QString valueKey = volume ? QStringLiteral("vval-%1").arg(slot) : QStringLiteral("val");
    if (!SetString(group, labelKey, kUnknown, m_path) || !SetFloat(group, valueKey, stored, m_path)) {
        error = writeFailedText();
        return std::nullopt;
    }
    // Raised last, so a failed entry write leaves the list at its old length. A reused slot needs
    // no new count.
    if (slot > *count) {
        const bool ok = volume ? SetInteger(flowGroup(flow), QStringLiteral("volcnt"), slot, m_path)
                               : SetInteger(flowsGroup(), QStringLiteral("count"), slot, m_path);
        if (!ok) {
            error = writeFailedText();
            return std::nullopt;
        }
    }
    return Lookup{slot - 1, true};
}

std::optional<ScaleListFile::Lookup> ScaleListFile::lookupFlow(float flowScaling, QString& error) const
{
    // The flow number is ignored for flow scales; 0 only fills the parameter.
    return lookup(false, 0, flowScaling, error);
}

std::optional<ScaleListFile::Lookup> ScaleListFile::lookupVolume(int flow, float volScaling, QString& error) const
{
    return lookup(true, flow, volScaling, error);
}

// Writes no volcnt for the new flow scale; its volumes are added separately with addVolume or
// addUnknownVolume.
bool ScaleListFile::addFlow(const QString& label, const QString& valueText, QString& error) const
{
    const auto count = flowCount();
    if (!count) {
        error = damagedText(QStringLiteral("flow scales"));
        return false;
    }
    const int n = *count + 1;
    if (n > kMaxEntries) {
        error = QStringLiteral("The list in\n%1\nis full.").arg(m_path);
        return false;
    }
    if (!writeEntry(flowGroup(n), QStringLiteral("lbl"), QStringLiteral("val"), label, valueText, error))
        return false;
    if (!SetInteger(flowsGroup(), QStringLiteral("count"), n, m_path)) {
        error = writeFailedText();
        return false;
    }
    return true;
}

bool ScaleListFile::editFlow(int flow, const QString& label, const QString& valueText, QString& error) const
{
    const auto count = flowCount();
    // The null test must come first, because the comparison dereferences count. The message then
    // tells a damaged list from a number that is out of range.
    if (!count || flow < 1 || flow > *count) {
        error = count ? QStringLiteral("There is no flow scale %1 in\n%2").arg(flow).arg(m_path)
                      : damagedText(QStringLiteral("flow scales"));
        return false;
    }
    return writeEntry(flowGroup(flow), QStringLiteral("lbl"), QStringLiteral("val"), label, valueText, error);
}

bool ScaleListFile::addVolume(int flow, const QString& label, const QString& valueText, QString& error) const
{
    // The flow is checked before its volumes are counted: volumeCount would return 0 for a missing
    // flow scale, and volume 1 would be added to it.
    const auto flows = flowCount();
    if (!flows || flow < 1 || flow > *flows) {
        error = flows ? QStringLiteral("There is no flow scale %1 in\n%2").arg(flow).arg(m_path)
                      : damagedText(QStringLiteral("flow scales"));
        return false;
    }
    const auto count = volumeCount(flow);
    if (!count) {
        error = damagedText(QStringLiteral("volume scales of flow scale %1").arg(flow));
        return false;
    }
    const int m = *count + 1;
    if (m > kMaxEntries) {
        error = QStringLiteral("The list in\n%1\nis full.").arg(m_path);
        return false;
    }
    if (!writeEntry(flowGroup(flow), QStringLiteral("vlbl-%1").arg(m), QStringLiteral("vval-%1").arg(m), label,
                    valueText, error))
        return false;
    if (!SetInteger(flowGroup(flow), QStringLiteral("volcnt"), m, m_path)) {
        error = writeFailedText();
        return false;
    }
    return true;
}

bool ScaleListFile::editVolume(int flow, int volume, const QString& label, const QString& valueText,
                               QString& error) const
{
    // No separate flow check is needed: a flow scale that doesn't exist has 0 volumes, so every
    // volume number is refused.
    const auto count = volumeCount(flow);
    if (!count || volume < 1 || volume > *count) {
        error = count ? QStringLiteral("There is no volume scale %1 of flow scale %2 in\n%3")
                            .arg(volume).arg(flow).arg(m_path)
                      : damagedText(QStringLiteral("volume scales of flow scale %1").arg(flow));
        return false;
    }
    return writeEntry(flowGroup(flow), QStringLiteral("vlbl-%1").arg(volume), QStringLiteral("vval-%1").arg(volume),
                      label, valueText, error);
}

bool ScaleListFile::addUnknownVolume(int flow, QString& error) const
{
    // The label makes this entry a candidate for lookupVolume to fill with the next factor it
    // can't match, and the non-zero factor keeps it usable by match.
    return addVolume(flow, kUnknown, QStringLiteral("1"), error);
}
