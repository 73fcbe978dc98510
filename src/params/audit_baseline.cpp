#include "params/audit_baseline.h"

#include "params/param_compare.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace {

enum class Shown { Int, Address, IdText };

struct ExtraField {
    QString label;
    RecordKind kind;
    int word;   // 32-bit word of the record
    Shown shown;
};

int key(RecordKind kind, int index) { return int(kind) * 256 + index; }

QList<ExtraField> extraFields(Family family)
{
    QList<ExtraField> out;
    static const char* const kDatalog[] = {
        "TempMain",         "LogParameters",    "Unnamed1",          "TMainCircularStop", "MainLogStatus",
        "MainSecond",       "MainMinute",       "MainHour",          "MainInterval",      "MainNumParameters",
        "Unnamed2",         "TempCircularStop", "TempLogStatus",     "TempSecond",        "TempMinute",
        "TempHour",         "TempInterval",     "TempNumParameters", "MainParameterEnable", "MainSectionEnable",
        "TempParameterEnable", "TempSectionEnable"};
    static_assert(std::size(kDatalog) == sizeof(DatalogParams) / 4);
    if (recordCount(family, RecordKind::Datalog) > 0) {
        for (int w = 0; w < int(std::size(kDatalog)); ++w)
            out.append({QStringLiteral("Datalog.") + QLatin1String(kDatalog[w]), RecordKind::Datalog, w, Shown::Int});
    }
    if (recordCount(family, RecordKind::Plus) > 0) {
        // Word 1 is the meter's permission word, never the operator's.
        static const std::pair<const char*, int> kPlus[] = {
            {"SerialBaudrate", 0}, {"DatalogMemory", 2}, {"IntervalHours", 3}, {"IntervalMinutes", 4},
            {"IntervalSeconds", 5}, {"DatalogSwitch", 6}, {"SerialParity", 7}};
        for (const auto& [name, w] : kPlus)
            out.append({QStringLiteral("Plus.") + QLatin1String(name), RecordKind::Plus, w, Shown::Int});
        const int adjust = int(offsetof(PlusParams, FineAdjust4mA) / 4);
        for (int n = 0; n < OutputCount; ++n) {
            out.append({QStringLiteral("Plus.FineAdjust4mA %1").arg(n + 1), RecordKind::Plus, adjust + n, Shown::Int});
            out.append({QStringLiteral("Plus.FineAdjust20mA %1").arg(n + 1), RecordKind::Plus, adjust + OutputCount + n,
                        Shown::Int});
        }
    }
    if (family == Family::F2930) {
        out.append({QStringLiteral("Identity.HostID"), RecordKind::Info, int(offsetof(MeterInfo, HostID) / 4), Shown::Int});
        out.append({QStringLiteral("Identity.SlaveID"), RecordKind::Info, int(offsetof(MeterInfo, SlaveID) / 4), Shown::Int});
        out.append({QStringLiteral("Identity.IPAddress"), RecordKind::Info, int(offsetof(MeterInfo, IPAddress) / 4),
                    Shown::Address});
        out.append({QStringLiteral("Identity.SubnetMask"), RecordKind::Info, int(offsetof(MeterInfo, SubnetMask) / 4),
                    Shown::Address});
        out.append({QStringLiteral("Identity.DefaultGateway"), RecordKind::Info,
                    int(offsetof(MeterInfo, DefaultGateway) / 4), Shown::Address});
    } else {
        out.append({QStringLiteral("System.FlowMeterID"), RecordKind::Info, int(offsetof(MeterInfo, FlowMeterID) / 4),
                    Shown::IdText});
    }
    return out;
}

std::vector<uint32_t> wordsOf(const ParameterSet& set, RecordKind kind)
{
    std::vector<uint32_t> words(size_t(recordSize(kind) / 4), 0);
    set.get(kind, 0, std::as_writable_bytes(std::span(words)));
    return words;
}

QString shownText(const ParameterSet& set, const std::vector<uint32_t>& words, const ExtraField& f)
{
    const uint32_t w = words.at(size_t(f.word));
    switch (f.shown) {
    case Shown::Int: return QString::number(int32_t(w));
    case Shown::Address:
        return QStringLiteral("%1.%2.%3.%4").arg(w >> 24).arg((w >> 16) & 0xFF).arg((w >> 8) & 0xFF).arg(w & 0xFF);
    case Shown::IdText: return FlowMeterIdText(set);
    }
    return QString();
}

}  // namespace

AuditBaseline::AuditBaseline(Family family) : m_family(family), m_set(family)
{
    for (const ComparedField& f : comparedFields(family))
        m_recordOfLabel.insert(f.label, {f.kind, f.index});
}

void AuditBaseline::forget() { m_known.clear(); }

QList<std::pair<int, int>> AuditBaseline::expand(const QList<Part>& parts) const
{
    QList<std::pair<int, int>> out;
    for (const Part& p : parts) {
        const int count = m_set.count(p.kind);
        if (p.index < 0) {
            for (int i = 0; i < count; ++i)
                out.append({int(p.kind), i});
        } else if (p.index < count) {
            out.append({int(p.kind), p.index});
        }
    }
    return out;
}

void AuditBaseline::learn(const ParameterSet& set, const QList<Part>& parts)
{
    if (set.family() != m_family)
        return;
    for (const auto& [k, i] : expand(parts)) {
        const auto kind = RecordKind(k);
        std::vector<std::byte> bytes(size_t(recordSize(kind)));
        if (set.get(kind, i, bytes) && m_set.put(kind, i, bytes))
            m_known.insert(key(kind, i));
    }
    // The 3640 keeps its stored RepRate beside the system record.
    for (const Part& p : parts) {
        if (p.kind == RecordKind::System)
            m_set.setStoredRepRate(set.storedRepRate());
    }
}

void AuditBaseline::learnAll(const ParameterSet& set, bool plus)
{
    learn(set, fullSet(m_family, plus, true));
}

bool AuditBaseline::knows(RecordKind kind, int index) const { return m_known.contains(key(kind, index)); }

bool AuditBaseline::covers(const QList<Part>& parts, RecordKind kind, int index) const
{
    for (const Part& p : parts) {
        if (p.kind == kind && (p.index < 0 || p.index == index))
            return true;
    }
    return false;
}

AuditBaseline::Changes AuditBaseline::changes(const ParameterSet& now, const QList<Part>& parts,
                                              const QStringList& labels) const
{
    Changes out;
    if (now.family() != m_family)
        return out;
    for (const auto& [k, i] : expand(parts)) {
        if (knows(RecordKind(k), i))
            out.compared = true;
    }
    if (!out.compared)
        return out;

    for (const ParamDifference& d : compareParameters(m_set, now, FloatRule::SameBitsEqual)) {
        const auto at = m_recordOfLabel.constFind(d.label);
        if (at == m_recordOfLabel.cend())
            continue;
        const auto [kind, index] = *at;
        if (covers(parts, kind, index) && knows(kind, index) && (labels.isEmpty() || labels.contains(d.label)))
            out.list.append({d.label, d.left, d.right});
    }
    for (const ExtraField& f : extraFields(m_family)) {
        if (!covers(parts, f.kind, 0) || !knows(f.kind, 0) || (!labels.isEmpty() && !labels.contains(f.label)))
            continue;
        const QString before = shownText(m_set, wordsOf(m_set, f.kind), f);
        const QString after = shownText(now, wordsOf(now, f.kind), f);
        if (before != after)
            out.list.append({f.label, before, after});
    }
    return out;
}

QList<AuditBaseline::Part> AuditBaseline::fullSet(Family family, bool plus, bool datalog)
{
    QList<Part> parts = {{RecordKind::System}, {RecordKind::Section}, {RecordKind::Path},
                         {RecordKind::Level},  {RecordKind::Output},  {RecordKind::Relay},
                         {RecordKind::Info}};
    if (datalog && recordCount(family, RecordKind::Datalog) > 0)
        parts.append({RecordKind::Datalog});
    if (plus)
        parts.append({RecordKind::Plus});
    return parts;
}
