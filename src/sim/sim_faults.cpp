#include "sim/sim_faults.h"

#include <QStringList>

namespace sim {
namespace {

struct KindName {
    const char* name;
    FaultKind kind;
};
constexpr KindName kKinds[] = {
    {"drop", FaultKind::Drop},         {"delay", FaultKind::Delay},
    {"truncate", FaultKind::Truncate}, {"badcrc", FaultKind::BadCheck},
    {"wrongslave", FaultKind::WrongSlave}, {"exception", FaultKind::Exception},
    {"close", FaultKind::Close},
};

constexpr int kMaxDelayMs = 600000;

std::optional<FaultRule> parseRule(const QString& text, QString* error)
{
    FaultRule rule;
    QString head = text;
    const qsizetype at = text.indexOf(u'@');
    const qsizetype pct = text.indexOf(u'%');
    if (at >= 0 && pct >= 0) {
        *error = QStringLiteral("fault \"%1\": give either @N or %P, not both").arg(text);
        return std::nullopt;
    }
    if (at >= 0) {
        bool ok = false;
        rule.nth = text.mid(at + 1).toLongLong(&ok);
        if (!ok || rule.nth < 1) {
            *error = QStringLiteral("fault \"%1\": @N needs a request number from 1").arg(text);
            return std::nullopt;
        }
        head = text.left(at);
    } else if (pct >= 0) {
        bool ok = false;
        rule.percent = text.mid(pct + 1).toDouble(&ok);
        if (!ok || !(rule.percent >= 0 && rule.percent <= 100)) {
            *error = QStringLiteral("fault \"%1\": %P needs a percentage from 0 to 100").arg(text);
            return std::nullopt;
        }
        head = text.left(pct);
    }

    const qsizetype colon = head.indexOf(u':');
    if (colon >= 0) {
        bool ok = false;
        rule.command = head.mid(colon + 1).toInt(&ok);
        if (!ok || rule.command < 0 || rule.command > 255) {
            *error = QStringLiteral("fault \"%1\": :CMD needs a command number from 0 to 255").arg(text);
            return std::nullopt;
        }
        head = head.left(colon);
    }

    QString name = head;
    QString value;
    const qsizetype eq = head.indexOf(u'=');
    if (eq >= 0) {
        name = head.left(eq);
        value = head.mid(eq + 1);
    }
    const KindName* found = nullptr;
    for (const KindName& k : kKinds)
        if (name == QLatin1String(k.name))
            found = &k;
    if (!found) {
        *error = QStringLiteral("unknown fault \"%1\" (drop, delay=MS, truncate, badcrc, wrongslave, exception, close)").arg(text);
        return std::nullopt;
    }
    rule.kind = found->kind;
    if (rule.kind == FaultKind::Delay) {
        bool ok = false;
        rule.delayMs = value.toInt(&ok);
        if (eq < 0 || !ok || rule.delayMs < 0 || rule.delayMs > kMaxDelayMs) {
            *error = QStringLiteral("fault \"%1\": delay=MS needs milliseconds from 0 to %2").arg(text).arg(kMaxDelayMs);
            return std::nullopt;
        }
    } else if (eq >= 0) {
        *error = QStringLiteral("fault \"%1\" takes no value").arg(text);
        return std::nullopt;
    }
    return rule;
}

}

QString FaultAction::describe() const
{
    // The order is fixed here and does not follow the rule list. The delay shown is the sum over
    // the rules that hit, so it may match no single rule.
    QStringList parts;
    if (exception) parts << QStringLiteral("exception");
    if (drop) parts << QStringLiteral("drop");
    if (close) parts << QStringLiteral("close");
    if (truncate) parts << QStringLiteral("truncate");
    if (badCheck) parts << QStringLiteral("badcrc");
    if (wrongSlave) parts << QStringLiteral("wrongslave");
    if (delayMs > 0) parts << QStringLiteral("delay=%1").arg(delayMs);
    return parts.join(u',');
}

std::optional<FaultPlan> FaultPlan::parse(const QString& list, uint64_t seed, QString* error)
{
    FaultPlan plan;
    plan.m_rng.seed(seed);
    const QStringList items = list.split(u',', Qt::SkipEmptyParts);
    for (const QString& raw : items) {
        // Spaces around an item are dropped and blank items skipped, so an empty list gives a plan
        // without rules whose next() only counts.
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        auto rule = parseRule(item, error);
        if (!rule)
            return std::nullopt;
        plan.m_rules.push_back(*rule);
    }
    return plan;
}

FaultAction FaultPlan::next(int command)
{
    ++m_count;
    const int64_t ofCommand = command >= 0 ? ++m_commandCounts[command] : 0;
    FaultAction action;
    std::uniform_real_distribution<double> chance(0.0, 100.0);
    for (const FaultRule& rule : m_rules) {
        bool hit;
        if (rule.command >= 0 && rule.command != command) {
            if (rule.nth == 0)
                chance(m_rng);   // the draw happens anyway, as for any %P rule
            continue;
        }
        if (rule.nth > 0) {
            hit = rule.nth == (rule.command >= 0 ? ofCommand : m_count);
        } else {
            // Always draw, so one rule's outcome never shifts another's sequence.
            const double roll = chance(m_rng);
            hit = roll < rule.percent;
        }
        if (!hit)
            continue;
        switch (rule.kind) {
        case FaultKind::Drop: action.drop = true; break;
        case FaultKind::Delay: action.delayMs += rule.delayMs; break;
        case FaultKind::Truncate: action.truncate = true; break;
        case FaultKind::BadCheck: action.badCheck = true; break;
        case FaultKind::WrongSlave: action.wrongSlave = true; break;
        case FaultKind::Exception: action.exception = true; break;
        case FaultKind::Close: action.close = true; break;
        }
    }
    return action;
}

}
