#include "dialogs/param_edit.h"
#include "dialogs/channel_rules.h"
#include "dialogs/dialog_fields.h"
#include "dialogs/meter_identity.h"
#include "dialogs/path_rules.h"
#include "dialogs/record_access.h"
#include "dialogs/scale_list.h"
#include "dialogs/section_rules.h"
#include "dialogs/system_rules.h"
#include "dialogs/transducer_list.h"
#include "base/ip_address.h"
#include "link/connection_book.h"
#include "params/param_compare.h"

#include <bit>
#include <cstring>
#include <functional>
#include <vector>

namespace paramedit {

namespace {

using Words = std::vector<uint32_t>;
using Refusal = std::optional<QString>;

Words wordsOf(CMeter& m, RecordKind kind, int index)
{
    Words w(size_t(recordWords(kind)), 0u);
    GetRecordOf(m, kind, index, w.data(), recordSize(kind), false);
    return w;
}

template <class R>
R recordOf(CMeter& m, int index = 0)
{
    R r;
    std::memset(&r, 0, sizeof r);
    GetRecord(m, index, r);
    return r;
}

template <class R>
bool putRecord(CMeter& m, const R& r, int index = 0)
{
    return PutRecord(m, index, r);
}

uint32_t floatWord(float f) { return std::bit_cast<uint32_t>(f); }
uint32_t intWord(int32_t i) { return uint32_t(i); }

// ---- value texts --------------------------------------------------------------

Refusal notANumber(const QString& label, const QString& text)
{
    return QStringLiteral("%1: \"%2\" is not a number").arg(label, text);
}

Refusal outOfRange(const QString& label, dlg::SpinRange r)
{
    return QStringLiteral("%1 must be a whole number from %2 to %3").arg(label).arg(r.low).arg(r.high);
}

std::optional<int> entryNamed(const QString& text, const QStringList& entries)
{
    const QString t = text.trimmed();
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].compare(t, Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

// An entry by its text or its position.
std::optional<int> choiceOf(const QString& text, const QStringList& entries)
{
    if (const auto i = entryNamed(text, entries))
        return i;
    const auto n = dlg::ParseInteger(text.trimmed());
    if (n && *n >= 0 && *n < entries.size())
        return int(*n);
    return std::nullopt;
}

Refusal notAChoice(const QString& label, const QStringList& entries)
{
    return QStringLiteral("%1 must be one of \"%2\" (or its position, 0 to %3)")
        .arg(label, entries.join(QStringLiteral("\", \"")))
        .arg(entries.size() - 1);
}

// How a typed value becomes a record word.
using Convert = std::function<Refusal(const QString& label, const QString& text, uint32_t& word)>;

Convert anyNumber()
{
    return [](const QString& label, const QString& text, uint32_t& w) -> Refusal {
        const auto v = dlg::ParseNumber(text);
        if (!v)
            return notANumber(label, text);
        w = floatWord(*v);
        return std::nullopt;
    };
}

Convert anyInteger()
{
    return [](const QString& label, const QString& text, uint32_t& w) -> Refusal {
        const auto v = dlg::ParseInteger(text);
        if (!v)
            return QStringLiteral("%1: \"%2\" is not a whole number").arg(label, text);
        w = intWord(*v);
        return std::nullopt;
    };
}

Convert integerIn(dlg::SpinRange range)
{
    return [range](const QString& label, const QString& text, uint32_t& w) -> Refusal {
        const auto v = dlg::ParseInteger(text);
        if (!v || !range.contains(*v))
            return outOfRange(label, range);
        w = intWord(*v);
        return std::nullopt;
    };
}

Convert choice(const QStringList& entries)
{
    return [entries](const QString& label, const QString& text, uint32_t& w) -> Refusal {
        const auto i = choiceOf(text, entries);
        if (!i)
            return notAChoice(label, entries);
        w = intWord(*i);
        return std::nullopt;
    };
}

const dlg::SpinRange kFlag{0, 1};

}  // namespace

struct Editor::Rule {
    QString label;
    std::function<QString()> show;
    std::function<Refusal(const QString&)> apply;
};

Editor::Editor(CMeter& meter, QString transducerFile) : m_meter(meter), m_transducerFile(std::move(transducerFile)) {}

QList<Editor::Rule> Editor::rules() const
{
    CMeter& m = m_meter;
    const ModelCode model = static_cast<ModelCode>(m.modelCode());
    const Family family = familyOf(model);
    const bool is3640 = family == Family::F3640;
    const bool plus = m.HasPlusFeatures();
    QList<Rule> out;

    // A field that is one word of one record, converted and then checked.
    auto word = [&m, &out](const QString& label, RecordKind kind, int index, int w, bool isFloat, Convert convert,
                           std::function<Refusal(Words&)> check = {}) {
        out.append({label,
                    [&m, kind, index, w, isFloat] { return comparedValueText(wordsOf(m, kind, index).at(size_t(w)), isFloat); },
                    [&m, label, kind, index, w, convert, check](const QString& text) -> Refusal {
                        Words words = wordsOf(m, kind, index);
                        if (auto refused = convert(label, text, words[size_t(w)]))
                            return refused;
                        if (check)
                            if (auto refused = check(words))
                                return refused;
                        SetRecordOf(m, kind, index, words.data(), recordSize(kind), false);
                        return std::nullopt;
                    }});
    };
    // The limit being set must be above 0, as the path dialog wants both.
    auto velocityCheck = [](int at) {
        return [at](Words& w) -> Refusal {
            const float v = std::bit_cast<float>(w[size_t(at)]);
            return pathrules::CheckVelocities(v, v);
        };
    };
    auto scaleCheck = [](int at) {
        return [at](Words& w) -> Refusal {
            if (std::bit_cast<float>(w[size_t(at)]) == 0.0f)
                return ScaleListFile::kZeroFactor;
            return std::nullopt;
        };
    };
    // After a new factor the saved list entry no longer stands for it: the
    // system dialog looks the factor up again.
    auto forgetScale = [&m](int derived) {
        MeterInfo info = recordOf<MeterInfo>(m);
        info.Derived[derived] = -1;
        putRecord(m, info);
    };

    for (const ComparedField& f : comparedFields(family)) {
        const QString& l = f.label;
        switch (f.kind) {
        case RecordKind::System:
            switch (f.word) {
            case 0:
            case 1: {
                const int derived = f.word;
                out.append({l, [&m, w = f.word] { return comparedValueText(wordsOf(m, RecordKind::System, 0)[size_t(w)], true); },
                            [&m, l, w = f.word, derived, scaleCheck, forgetScale](const QString& text) -> Refusal {
                                Words words = wordsOf(m, RecordKind::System, 0);
                                if (auto r = anyNumber()(l, text, words[size_t(w)]))
                                    return r;
                                if (auto r = scaleCheck(w)(words))
                                    return r;
                                m.SetSystemParams(words.data(), int(words.size() * 4), false);
                                forgetScale(derived);
                                return std::nullopt;
                            }});
                break;
            }
            case 2:
                word(l, f.kind, 0, 2, false, [](const QString& label, const QString& text, uint32_t& w) -> Refusal {
                    const auto v = dlg::ParseInteger(text);
                    if (!v || *v < 0)
                        return QStringLiteral("%1 must be a whole number of seconds, 0 or more").arg(label);
                    w = intWord(*v);
                    return std::nullopt;
                });
                break;
            case 3:
                out.append({l, [&m] { return comparedValueText(floatWord(recordOf<SystemParams>(m).SysClock), true); },
                            [&m, l](const QString& text) -> Refusal {
                                // An entry's text, or the clock itself in Hz or MHz.
                                std::optional<int> index = entryNamed(text, dlg::Choices::sysClock());
                                if (const auto v = dlg::ParseNumber(text); v && !index)
                                    index = sysrules::ClockIndexOf(*v, -1);
                                if (!index)
                                    return QStringLiteral("%1 must be one of \"10 MHz\", \"5 MHz\", \"2 MHz\" "
                                                          "(or 10000000, 5000000, 2000000)").arg(l);
                                MeterInfo info = recordOf<MeterInfo>(m);
                                SystemParams sys = recordOf<SystemParams>(m);
                                info.ClockCode = *index;
                                sys.SysClock = sysrules::SysClockOfIndex(*index);
                                putRecord(m, info);
                                putRecord(m, sys);
                                return std::nullopt;
                            }});
                break;
            case 4:
                // The 2930 families have one output board: the list is not offered there.
                if (!is3640)
                    break;
                out.append({l, [&m] { return comparedValueText(floatWord(recordOf<SystemParams>(m).AnalogOutScale), true); },
                            [&m, l, model](const QString& text) -> Refusal {
                                // An entry's text, or the scale itself.
                                std::optional<int> index = entryNamed(text, dlg::Choices::analogOut());
                                if (const auto v = dlg::ParseNumber(text); v && !index)
                                    index = sysrules::AnalogOutIndexOf(*v, -1);
                                if (!index)
                                    return QStringLiteral("%1 must be one of \"3640 Non-Isolated\", \"3640 Isolated\", "
                                                          "\"3640 Plus\" (or 1, 0.5, 0.25)").arg(l);
                                MeterInfo info = recordOf<MeterInfo>(m);
                                SystemParams sys = recordOf<SystemParams>(m);
                                info.OutputTypeCode = sysrules::OutputTypeCodeOf(model, *index);
                                sys.AnalogOutScale = sysrules::AnalogOutScaleOf(model, *index);
                                putRecord(m, info);
                                putRecord(m, sys);
                                return std::nullopt;
                            }});
                break;
            case 5: word(l, f.kind, 0, 5, false, integerIn(sysrules::kNumAccumRange)); break;
            case 6:
                out.append({l, [&m] { return QString::number(recordOf<SystemParams>(m).EnglishMetric); },
                            [&m, l, forgetScale](const QString& text) -> Refusal {
                                const QStringList units{QStringLiteral("English"), QStringLiteral("Metric")};
                                const auto index = choiceOf(text, units);
                                if (!index)
                                    return notAChoice(l, units);
                                SystemParams sys = recordOf<SystemParams>(m);
                                sys.EnglishMetric = *index;
                                sys.DisplayUnits = sysrules::DisplayUnitsForUnits(*index);
                                putRecord(m, sys);
                                forgetScale(0);
                                forgetScale(1);
                                return std::nullopt;
                            }});
                break;
            case 7:
                // "RS-232 Output" is a 3640 list.
                if (is3640)
                    word(l, f.kind, 0, 7, false, choice(dlg::Choices::dataLogEn()));
                break;
            case 8: word(l, f.kind, 0, 8, false, integerIn(kFlag)); break;
            case 9: word(l, f.kind, 0, 9, false, choice({QStringLiteral("Pipe"), QStringLiteral("Compound")})); break;
            case 10: word(l, f.kind, 0, 10, false, choice(dlg::Choices::avgPeriod())); break;
            case 11: word(l, f.kind, 0, 11, false, choice(dlg::Choices::displayUnits())); break;
            case 12: word(l, f.kind, 0, 12, false, choice(dlg::Choices::detection())); break;
            default: break;
            }
            break;
        case RecordKind::Section:
            switch (f.word) {
            case 29: word(l, f.kind, f.index, f.word, false, integerIn({0, (1 << PathCount) - 1})); break;
            case 30:
                word(l, f.kind, f.index, f.word, false,
                     integerIn({0, (1 << sectrules::LevelInputsOf(model)) - 1}));
                break;
            case 31: word(l, f.kind, f.index, f.word, false, integerIn(sectrules::kMinGoodPathsRange)); break;
            case 32:
                word(l, f.kind, f.index, f.word, false,
                     choice({QStringLiteral("Trapezoidal Integration"), QStringLiteral("Pipe Integration")}));
                break;
            case 33:
            case 34: word(l, f.kind, f.index, f.word, false, integerIn(kFlag)); break;
            case 35: word(l, f.kind, f.index, f.word, false, integerIn(sectrules::kLayersRange)); break;
            default: word(l, f.kind, f.index, f.word, true, anyNumber()); break;
            }
            break;
        case RecordKind::Path:
            if (f.word == 8)
                word(l, f.kind, f.index, f.word, false, anyInteger());
            else if (f.word == 6 || f.word == 7)
                word(l, f.kind, f.index, f.word, true, anyNumber(), velocityCheck(f.word));
            else
                word(l, f.kind, f.index, f.word, true, anyNumber());
            break;
        case RecordKind::Level:
            if (f.word == 4)
                word(l, f.kind, f.index, f.word, false, integerIn(levelrules::kFilterRange));
            else
                word(l, f.kind, f.index, f.word, true, anyNumber());
            break;
        case RecordKind::Output:
            switch (f.word) {
            case 3: word(l, f.kind, f.index, f.word, false, choice(dlg::Choices::outputVariable())); break;
            case 4:
            case 7: word(l, f.kind, f.index, f.word, false, integerIn(kFlag)); break;
            case 6: word(l, f.kind, f.index, f.word, false, choice(dlg::Choices::outputSource())); break;
            default: word(l, f.kind, f.index, f.word, true, anyNumber()); break;
            }
            break;
        case RecordKind::Relay:
            switch (f.word) {
            case 1: word(l, f.kind, f.index, f.word, false, choice(dlg::Choices::relayFunction())); break;
            case 2: word(l, f.kind, f.index, f.word, false, choice(dlg::Choices::relayAssign())); break;
            case 3: word(l, f.kind, f.index, f.word, false, integerIn(relayrules::kDelayRange)); break;
            case 4: word(l, f.kind, f.index, f.word, false, choice(dlg::Choices::relayPolarity())); break;
            default: word(l, f.kind, f.index, f.word, true, anyNumber()); break;
            }
            break;
        default:
            break;
        }
    }

    // ---- the dialogs' fields that the comparison leaves out ----
    if (is3640)
        out.append({QStringLiteral("System.FlowMeterID"),
                    [&m] {
                        QString t;
                        return m.GetFlowMeterIdText(t);
                    },
                    [&m](const QString& text) -> Refusal {
                        if (text.size() > FlowMeterIdMaxChars)
                            return QStringLiteral("System.FlowMeterID takes at most %1 characters").arg(FlowMeterIdMaxChars);
                        m.SetFlowMeterIdText(text, 0);
                        return std::nullopt;
                    }});
    const int sections = countsOf(family).sections;
    for (int s = 0; s < sections; ++s) {
        const QString p = QStringLiteral("Section %1.").arg(s + 1);
        word(p + QStringLiteral("ManningMax"), RecordKind::Section, s, 8, true, anyNumber());
        word(p + QStringLiteral("SectionVolume"), RecordKind::Section, s, 12, true, anyNumber());
        if (const auto w = sectrules::ManningWordOf(s))
            word(p + QStringLiteral("UseManning"), RecordKind::Info, 0, int(offsetof(MeterInfo, ManningInUse) / 4) + *w,
                 false, integerIn(kFlag));
    }
    for (int p = 0; p < PathCount; ++p) {
        const QString label = QStringLiteral("Path %1.Transducer").arg(p + 1);
        const QString file = m_transducerFile;
        out.append({label,
                    [&m, p, family, file] {
                        const TransducerListFile list(file);
                        const QVector<TransducerEntry> entries = list.entries();
                        const int n = TransducerListFile::lookup(entries, family, recordOf<PathParams>(m, p).Freq,
                                                                 recordOf<PathParams>(m, p).SigDelay);
                        return n == 0 ? TransducerListFile::kUnknown : entries[n - 1].model;
                    },
                    [&m, p, family, file, label](const QString& text) -> Refusal {
                        const TransducerListFile list(file);
                        if (!list.count())
                            return list.damagedText();
                        if (text.trimmed().compare(TransducerListFile::kUnknown, Qt::CaseInsensitive) == 0)
                            return std::nullopt;   // "Unknown" keeps the path's own values
                        const QVector<TransducerEntry> entries = list.entries();
                        for (int n = 0; n < entries.size(); ++n) {
                            if (entries[n].model.compare(text.trimmed(), Qt::CaseInsensitive) != 0)
                                continue;
                            PathParams path = recordOf<PathParams>(m, p);
                            path.Freq = entries[n].freq;
                            path.SigDelay = PathSigDelayOf(family, entries[n].sigdy);
                            putRecord(m, path, p);
                            MeterInfo info = recordOf<MeterInfo>(m);
                            info.PathWords[p] = n + 1;
                            putRecord(m, info);
                            return std::nullopt;
                        }
                        return QStringLiteral("%1: there is no transducer model \"%2\" in\n%3").arg(label, text, file);
                    }});
    }
    for (int o = 0; o < OutputCount; ++o) {
        const QString p = QStringLiteral("AnalogOutput %1.").arg(o + 1);
        out.append({p + QStringLiteral("OnError"),
                    [&m, o] {
                        const auto e = outrules::OnErrorOf(recordOf<OutputParams>(m, o));
                        return e ? dlg::Choices::onError().at(int(*e)) : QString();
                    },
                    [&m, o, p](const QString& text) -> Refusal {
                        const auto i = choiceOf(text, dlg::Choices::onError());
                        if (!i)
                            return notAChoice(p + QStringLiteral("OnError"), dlg::Choices::onError());
                        OutputParams out = recordOf<OutputParams>(m, o);
                        outrules::StoreOnError(static_cast<outrules::OnError>(*i), out);
                        putRecord(m, out, o);
                        return std::nullopt;
                    }});
        if (plus) {
            word(p + QStringLiteral("FineAdjust4mA"), RecordKind::Plus, 0, 8 + o, false, anyInteger());
            word(p + QStringLiteral("FineAdjust20mA"), RecordKind::Plus, 0, 16 + o, false, anyInteger());
        }
    }
    if (!is3640) {
        const int host = int(offsetof(MeterInfo, HostID) / 4);
        word(QStringLiteral("Identity.HostID"), RecordKind::Info, 0, host, false, integerIn({1, 247}));
        word(QStringLiteral("Identity.SlaveID"), RecordKind::Info, 0, host + 1, false, anyInteger());
        const std::pair<const char*, size_t> addresses[] = {{"Identity.IPAddress", offsetof(MeterInfo, IPAddress)},
                                                            {"Identity.SubnetMask", offsetof(MeterInfo, SubnetMask)},
                                                            {"Identity.DefaultGateway", offsetof(MeterInfo, DefaultGateway)}};
        for (const auto& [label, offset] : addresses) {
            const int w = int(offset / 4);
            out.append({QString::fromLatin1(label), [&m, w] { return ipAddressText(wordsOf(m, RecordKind::Info, 0)[size_t(w)]); },
                        [&m, w, l = QString::fromLatin1(label)](const QString& text) -> Refusal {
                            uint32_t a = 0;
                            if (!ParseIpAddress(text.trimmed(), a))
                                return QStringLiteral("%1 must be an address of the form 192.168.0.1").arg(l);
                            Words words = wordsOf(m, RecordKind::Info, 0);
                            words[size_t(w)] = a;
                            m.SetMeterInfo(words.data(), int(words.size() * 4), false);
                            return std::nullopt;
                        }});
        }
    }
    if (plus) {
        out.append({QStringLiteral("Plus.DatalogOn"),
                    [&m] { return QString::number(plusrules::DatalogOn(recordOf<PlusParams>(m).DatalogSwitch) ? 1 : 0); },
                    [&m](const QString& text) -> Refusal {
                        const auto v = dlg::ParseInteger(text);
                        if (!v || !kFlag.contains(*v))
                            return outOfRange(QStringLiteral("Plus.DatalogOn"), kFlag);
                        PlusParams pp = recordOf<PlusParams>(m);
                        pp.DatalogSwitch = plusrules::DatalogSwitchOf(*v == 1);
                        putRecord(m, pp);
                        return std::nullopt;
                    }});
        word(QStringLiteral("Plus.DatalogMemory"), RecordKind::Plus, 0, 2, false,
             choice({QStringLiteral("Internal"), QStringLiteral("External (USB)")}));
        const dlg::SpinRange digits{0, 999999999};
        word(QStringLiteral("Plus.IntervalHours"), RecordKind::Plus, 0, 3, false, integerIn(digits));
        word(QStringLiteral("Plus.IntervalMinutes"), RecordKind::Plus, 0, 4, false, integerIn(digits));
        word(QStringLiteral("Plus.IntervalSeconds"), RecordKind::Plus, 0, 5, false, integerIn(digits));
    }
    return out;
}

QList<FieldValue> Editor::list() const
{
    QList<FieldValue> out;
    for (const Rule& r : rules())
        out.append({r.label, r.show()});
    return out;
}

bool Editor::knows(const QString& label) const
{
    for (const Rule& r : rules())
        if (r.label == label)
            return true;
    return false;
}

std::optional<QString> Editor::set(const QString& label, const QString& value)
{
    for (const Rule& r : rules())
        if (r.label == label)
            return r.apply(value);
    return QStringLiteral("There is no field \"%1\"").arg(label);
}

}  // namespace paramedit
