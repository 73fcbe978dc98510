#pragma once
// The flow and volume scale lists of "scaling.set" in the start folder:
//
//   [English\Flows]  count=N            (also [Metric\Flows])
//   [English\Flow-n] lbl=... val=...    n = 1 .. N
//                    volcnt=M  vlbl-m=...  vval-m=...   m = 1 .. M
//
// The system dialog shows the labels and stores the chosen factors in
// FlowScaling and VolScaling. Numbers count entries from 1 as the file does;
// list indexes count from 0. A count outside 0 .. kMaxEntries marks the list
// as damaged: it is read as empty and nothing is written to it, so a bad
// count can never make an entry be overwritten.
#include <QString>
#include <QVector>
#include <cstdint>
#include <optional>

struct ScaleEntry {
    QString label;
    float value = 0.0f;
};

class ScaleListFile {
public:
    static constexpr int kMaxEntries = 256;
    static constexpr int kLabelBytes = 30;   // at most 29 characters read
    static inline const QString kUnknown = QStringLiteral("Unknown");
    // A factor of 0 would divide the lookups that compare a meter's factor with it.
    static inline const QString kZeroFactor = QStringLiteral("The scale factor must be a number other than 0");

    // `englishMetric` as SystemParams holds it: 0 English, else Metric.
    ScaleListFile(QString path, int32_t englishMetric);

    static QString unitSystem(int32_t englishMetric);
    const QString& path() const { return m_path; }
    const QString& units() const { return m_units; }

    // Flow scales of the unit system; volume scales of flow scale `flow`
    // (from 1). Empty for a damaged or missing list.
    QVector<ScaleEntry> flowScales() const;
    QVector<ScaleEntry> volumeScales(int flow) const;
    // The stored counts; nullopt when the count is damaged.
    std::optional<int> flowCount() const;
    std::optional<int> volumeCount(int flow) const;

    // First entry whose factor equals `factor`, or whose factor v gives
    // |1 - factor / v| < 0.001 (entries with a factor of 0 never match).
    // List index from 0, or nullopt.
    static std::optional<int> match(const QVector<ScaleEntry>& entries, float factor);

    // The lookups: the matching entry, else the first "Unknown" entry (or a
    // new last one) set to the factor (1 for a factor of 0 or one that is not
    // a number). The list index, and whether the file was written. nullopt
    // (and `error`) when the list is damaged or the file could not be written.
    struct Lookup {
        int index = -1;
        bool written = false;
    };
    std::optional<Lookup> lookupFlow(float flowScaling, QString& error) const;
    std::optional<Lookup> lookupVolume(int flow, float volScaling, QString& error) const;

    // New last entries and edits of existing ones (what the custom scale
    // dialog writes). The value is written as the text given. False with
    // `error` when the list is damaged, the entry does not exist or a write
    // failed; the count is raised only after the entry is complete.
    bool addFlow(const QString& label, const QString& valueText, QString& error) const;
    bool editFlow(int flow, const QString& label, const QString& valueText, QString& error) const;
    bool addVolume(int flow, const QString& label, const QString& valueText, QString& error) const;
    bool editVolume(int flow, int volume, const QString& label, const QString& valueText, QString& error) const;
    // A volume scale "Unknown" with the factor 1 as the new last one.
    bool addUnknownVolume(int flow, QString& error) const;

    // The message shown for a damaged count.
    QString damagedText(const QString& what) const;

    QString flowGroup(int flow) const;

private:
    QString flowsGroup() const;
    std::optional<int> countOf(const QString& group, const QString& key) const;
    std::optional<Lookup> lookup(bool volume, int flow, float factor, QString& error) const;
    bool writeEntry(const QString& group, const QString& labelKey, const QString& valueKey, const QString& label,
                    const QString& valueText, QString& error) const;
    QString writeFailedText() const;

    QString m_path;
    QString m_units;
};
