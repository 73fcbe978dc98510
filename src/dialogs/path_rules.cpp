#include "dialogs/path_rules.h"

namespace pathrules {

QString TitleOf(int path) { return QStringLiteral("Flowmeter Path ") + dlg::NumberWord(path); }

std::optional<QString> CheckVelocities(float maxVelocity, float maxVelocityChange)
{
    if (maxVelocity > 0.0f && maxVelocityChange > 0.0f)
        return std::nullopt;
    return kBadVelocity;
}

QString FrequencyText(const std::optional<TransducerEntry>& e)
{
    return e ? QString::asprintf("Frequency %.0f Khz", double(e->freq)) : QString();
}

QString DelayText(const std::optional<TransducerEntry>& e)
{
    return e ? QString::asprintf("Delay %.1f Microseconds", double(e->sigdy) * 1000000.0) : QString();
}

TransducerEntry OwnValues(Family family, const PathParams& path)
{
    TransducerEntry e;
    e.model = TransducerListFile::kUnknown;
    e.freq = path.Freq;
    e.sigdy = family == Family::F3640 ? path.SigDelay : path.SigDelay / 1000000.0f;
    return e;
}

PathEdits EditsOf(const PathParams& p, const PathEdits& before)
{
    PathEdits e;
    e.length = dlg::FieldText(p.Length, kLengthFormat).value_or(before.length);
    e.angle = dlg::FieldText(p.Angle, kAngleFormat).value_or(before.angle);
    e.weight = dlg::FieldText(p.Weight, kWeightFormat).value_or(before.weight);
    e.elevation = dlg::FieldText(p.Elevation, kElevationFormat).value_or(before.elevation);
    e.maxBadMeasures = dlg::IntegerText(p.MaxBadMeasures);
    e.maxVelocityChange = dlg::FieldText(p.MaxVelocityChange, kVelocityFormat).value_or(before.maxVelocityChange);
    e.maxVelocity = dlg::FieldText(p.MaxVelocity, kVelocityFormat).value_or(before.maxVelocity);
    return e;
}

std::optional<QString> Keep(Family family, const PathEdits& edits, int transducer,
                            const std::optional<TransducerEntry>& entry, PathParams& path)
{
    if (transducer < 0)
        return kNoTransducer;
    PathParams p = path;
    p.Length = dlg::ReadFieldFloat(edits.length);
    p.Angle = dlg::ReadFieldFloat(edits.angle);
    p.Weight = dlg::ReadFieldFloat(edits.weight);
    p.Elevation = dlg::ReadFieldFloat(edits.elevation);
    p.MaxVelocityChange = dlg::ReadFieldFloat(edits.maxVelocityChange);
    p.MaxVelocity = dlg::ReadFieldFloat(edits.maxVelocity);
    if (auto refused = CheckVelocities(p.MaxVelocity, p.MaxVelocityChange))
        return refused;
    p.MaxBadMeasures = dlg::ReadFieldInt(edits.maxBadMeasures);
    if (transducer > 0 && entry) {
        p.Freq = entry->freq;
        p.SigDelay = PathSigDelayOf(family, entry->sigdy);
    }
    path = p;
    return std::nullopt;
}

int TransducerOf(int32_t word, int listCount, const QVector<TransducerEntry>& entries, Family family,
                 const PathParams& path)
{
    if (word == 0)
        return 0;
    // A saved entry whose values the path no longer has is looked up again,
    // so that keeping the path does not give it another transducer's values.
    if (word >= 1 && word <= listCount && word <= entries.size()) {
        const TransducerEntry& e = entries[word - 1];
        if (e.freq == path.Freq && PathSigDelayOf(family, e.sigdy) == path.SigDelay)
            return word;
    }
    return TransducerListFile::lookup(entries, family, path.Freq, path.SigDelay);
}

}  // namespace pathrules
