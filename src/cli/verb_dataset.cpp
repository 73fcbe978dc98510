// pelion dataset info DIR [--model M]
// pelion dataset record DIR N [--model M] [--section S] [--json]
//
// A data set on the PC read through the meter object of a family (2930 by
// default), its kind taken from what the folder holds.
#include "cli/cli_common.h"
#include "cli/link_options.h"
#include "cli/param_file_args.h"
#include "cli/verb_registry.h"
#include "datalog/data_set.h"
#include "datalog/data_set_session.h"
#include "link/comm_center.h"
#include "meter/live_data_text.h"
#include "meter/meter.h"
#include "meter/meter_models.h"
#include "params/param_file.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <climits>

namespace {

const QString kVerb = QStringLiteral("dataset");

// Gives the text as a quoted JSON string. It goes through UTF-16 units, so both halves of a
// surrogate pair take the default branch and stay together.
QString jsonString(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

// Members are destroyed in reverse order, so the meter goes before the center whose raw pointer it
// was created with. Keep `center` declared first.
struct Opened {
    std::unique_ptr<CCommCenter> center;
    std::unique_ptr<CMeter> meter;
    DataSetKind kind = DataSetKind::Legacy;
    int records = 0;
};

// Common part of both sub-verbs: the folder, the model and an opened data set.
int openDataSet(QStringList& args, int positional, Opened& opened, QStringList& values)
{
    std::optional<ModelCode> chosen;
    if (const auto rc = takeModelOption(args, kVerb, chosen))
        return *rc;
    args.removeAll(QStringLiteral("--"));
    // `positional` counts the folder too: 1 for info, 2 for record. It must be at least 1, because
    // args[0] is read below.
    if (args.size() != positional)
        return usageError(kVerb, QStringLiteral("wrong number of arguments"));
    const ModelCode model = chosen.value_or(ModelCode::M2930);
    const QString folder = args[0];
    if (!QFileInfo(folder).isDir())
        return operationFailed(QStringLiteral("no data-set folder '%1'").arg(folder));
    values = args.mid(1);
    opened.center = std::make_unique<CCommCenter>();
    opened.meter = CreateMeter(model, opened.center.get());
    // The kind found in the folder is given to the meter before OpenDataSet, and kept in `opened`
    // because runInfo needs it again for counting.
    opened.kind = DetectDataSetKind(folder);
    opened.meter->setDataSetKind(int32_t(opened.kind));
    opened.records = opened.meter->OpenDataSet(folder);
    return ExitOk;
}

// The meter interface numbers records with 32-bit integers.
constexpr long long kLastReadable = INT32_MAX;

int runInfo(QStringList args)
{
    Opened o;
    QStringList rest;
    if (const int rc = openDataSet(args, 1, o, rest); rc != ExitOk)
        return rc;
    CMeter& m = *o.meter;
    // The count the record reader goes by, uncut by the 32-bit record numbers.
    const DataSetCount count = CountDataSet(m.dataSetFolder(), o.kind, m.modelCode() == 1 ? Family::F3640 : Family::F2930);
    // Stays empty for a data set without records or without readable time stamps; the "span:" line
    // is printed all the same.
    QString span;
    if (count.records > 0) {
        if (o.kind == DataSetKind::Binary) {
            span = m.GetBinTimeSpan(count.file);
        } else {
            QString from, to;
            if (FirstAndLastTimeStamp(count.file, from, to, nullptr, m.dataSetFolder()))
                span = from + QStringLiteral(" to ") + to;
        }
    }
    printOut(QStringLiteral("kind: %1\nprefix: %2\nrecords: %3\nspan: %4")
                 .arg(DataSetKindName(o.kind), m.filePrefix())
                 .arg(count.records)
                 .arg(span));
    // This is a notice on stderr only: the count above is still the full one and the exit code
    // stays ExitOk.
    if (count.records > kLastReadable)
        printErr(QStringLiteral("pelion: records beyond %1 cannot be read: record numbers go up to %1").arg(kLastReadable));
    return ExitOk;
}

int runRecord(QStringList args)
{
    QString error;
    const auto sectionText = takeOption(args, QStringLiteral("--section"), error);
    const bool json = takeFlag(args, QStringLiteral("--json"));
    if (!error.isEmpty())
        return usageError(kVerb, error);
    Opened o;
    QStringList rest;
    if (const int rc = openDataSet(args, 2, o, rest); rc != ExitOk)
        return rc;
    CMeter& m = *o.meter;
    // Tells a number that is too large from text that is no positive whole number. 3000000000
    // fails parseInteger but matches, and gets the range message; 0, -4 and abc do not match and
    // get the other one.
    static const QRegularExpression digits(QStringLiteral("^\\s*\\+?0*[1-9][0-9]*\\s*$"));
    const auto n = parseInteger(rest[0], 1, kLastReadable);
    if (!n && digits.match(rest[0]).hasMatch())   // a whole number, only too large
        return usageError(kVerb, QStringLiteral("the record number must be 1 to %1").arg(kLastReadable));
    if (!n)
        return usageError(kVerb, QStringLiteral("the record number must be a whole number of at least 1"));
    long long section = 1;
    if (sectionText) {
        // The upper limit comes from the meter object, so --section can be checked only after the
        // data set is open.
        const auto s = parseInteger(*sectionText, 1, m.sectionCount());
        if (!s)
            return usageError(kVerb, QStringLiteral("--section must be 1 to %1").arg(m.sectionCount()));
        section = *s;
    }
    // Record numbers are passed on counted from 1, sections counted from 0: --section 2 reads
    // index 1. Both casts fit, as parseInteger has limited the values.
    const int result = m.ReadDataSetRecord(int(*n), int(section - 1));
    if (result == 0) {
        // Nothing on stdout: a script reading it gets no record that is not there.
        printErr(QStringLiteral("pelion: record %1 of %2 not found (%3 records)").arg(*n).arg(args[0]).arg(o.records));
        return ExitFailed;
    }
    if (json) {
        // The number and time are put in front of the meter's own fields by dropping the first
        // character of its JSON, so {"a":1} for record 5 becomes {"n":5,"time":"...","a":1}.
        // LiveDataJson must therefore start with its opening brace, without blanks before it.
        const QString fields = LiveDataJson(m);
        printOut(QStringLiteral("{\"n\":%1,\"time\":%2,").arg(result).arg(jsonString(m.recordTimeText()))
                 + fields.mid(1));
    } else {
        printOut(QStringLiteral("n: %1\ntime: %2\n%3").arg(result).arg(m.recordTimeText(), LiveDataText(m)));
    }
    return ExitOk;
}

int runDataSet(const QStringList& arguments)
{
    QStringList args = arguments;
    if (args.isEmpty())
        return usageError(kVerb, QStringLiteral("dataset wants 'info' or 'record'"));
    // Removes the sub-command, so that the folder is the first positional argument when
    // openDataSet counts them.
    const QString sub = args.takeFirst();
    if (sub == QLatin1String("info"))
        return runInfo(args);
    if (sub == QLatin1String("record"))
        return runRecord(args);
    return usageError(kVerb, QStringLiteral("unknown dataset command '%1' (use info or record)").arg(sub));
}

// Built during static initialization, after kVerb because that is defined earlier in the same
// file; moving kVerb below would hand over an unconstructed string.
const VerbRegistration registration(
    {kVerb,
     QStringLiteral("dataset info DIR [--model M] | dataset record DIR N [--model M] [--section S] [--json]"),
     QStringLiteral("show a data set on the PC, or one of its records"), &runDataSet});

}  // namespace
