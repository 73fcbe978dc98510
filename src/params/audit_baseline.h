#pragma once
// What a meter object last received from its meter, record by record, so a
// write can say which values it changes (old -> new). The parameter groups
// are compared by compareParameters with its labels; the records it leaves
// out carry their own labels: Datalog.<field>, Plus.<field>, Identity.<field>
// and System.FlowMeterID.
#include "params/audit_log.h"
#include "params/parameter_set.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <utility>

class AuditBaseline {
public:
    explicit AuditBaseline(Family family);

    // Records of a write: a kind and an index, or every record of the kind.
    struct Part {
        RecordKind kind;
        int index = -1;   // -1: all records of the kind
    };

    void forget();
    // The meter now holds these records of `set` (after a receive, or a
    // write it confirmed).
    void learn(const ParameterSet& set, const QList<Part>& parts);
    // Everything a full receive brings (the 2930+ block when `plus`).
    void learnAll(const ParameterSet& set, bool plus);
    bool knows(RecordKind kind, int index) const;

    struct Changes {
        QList<AuditChange> list;
        bool compared = false;   // false: none of the records had been received
    };
    // What writing these records of `now` changes against what was received;
    // records never received are left out.
    // With `labels`, only those fields.
    Changes changes(const ParameterSet& now, const QList<Part>& parts, const QStringList& labels = {}) const;
    // The parts a full transfer moves: the groups and the identity, the
    // 2930+ block when `plus`, the data-logger record when `datalog`.
    static QList<Part> fullSet(Family family, bool plus, bool datalog);

private:
    bool covers(const QList<Part>& parts, RecordKind kind, int index) const;
    QList<std::pair<int, int>> expand(const QList<Part>& parts) const;

    Family m_family;
    ParameterSet m_set;
    QSet<int> m_known;   // kind * 256 + index
    QHash<QString, std::pair<RecordKind, int>> m_recordOfLabel;
};
