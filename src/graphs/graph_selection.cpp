/*
 * Maps graph variables to selection bits, display names and the data-set files that hold them. A
 * variable k runs from 0 to 73, and a series code adds 74 to it for the right axis. Selections are
 * three 32-bit words per axis, read from and written to the settings. QualifyDataSet looks at the
 * first line of each series file to find which variables have values, and SeriesSourceOf names the
 * file and field to read one from. Both rely on the same field layout, so a change to one has to
 * be made in the other.
 */
#include "graphs/graph_selection.h"

#include "base/file_utils.h"
#include "base/inistore.h"
#include "base/regular_file.h"
#include "datalog/field_parser.h"

#include <QFile>
#include <QFileInfo>
#include <map>

namespace {

const QString kGroup = QStringLiteral("Graph\\Data");
// The first index is the axis group, left then right. The second is the word, in the same order as
// the second index of GraphSelection::words, so reading and writing can share one loop.
const char* const kKeys[2][3] = {{"sectp", "npathp", "xpathp"}, {"sects", "npaths", "xpaths"}};

// Ranges of k with their name format and first number.
struct NameRange {
    int first, last;
    const char* format;  // printf form with the number n
    // Turns k into the number people see: for variable 18, 18 - 15 gives "Level Channel-3".
    int numberBase;      // n = k - numberBase
};
// The ranges follow one another without gaps from 0 to 73. The percent sign in the gain entry is
// doubled because the text is a printf format: variable 47 comes out as "Gain%-4".
const NameRange kNames[] = {
    {0, 0, "Total Flow", 0},         {1, 5, "Flow-%d", 0},       {6, 10, "Temperature-%d", 5},
    {11, 15, "Level-%d", 10},        {16, 23, "Level Channel-%d", 15}, {24, 33, "Velocity-%d", 23},
    {34, 43, "Gain-%d", 33},         {44, 53, "Gain%%-%d", 43},  {54, 63, "SNR-%d", 53},
    {64, 73, "VSND-%d", 63},
};

// Drops the axis from a code: 98 becomes 24. The remainder of a negative number is negative in
// C++, so -1 is lifted to 73 and the result stays within 0 to 73.
int variableOf(int code)
{
    const int k = code % kGraphVariables;
    return k < 0 ? k + kGraphVariables : k;
}

// The first file of a pattern as a full path, or empty.
QString firstFile(const QString& folder, const QString& namePattern)
{
    QString name;
    // No match gives an empty path, which hasField() takes as a missing file, so callers need no
    // test of their own.
    if (!FirstFileMatching(folder + QLatin1Char('/') + namePattern, name) || name.isEmpty())
        return {};
    return folder + QLatin1Char('/') + name;
}

// A CSV series file of one code ("S", "Q1", ...): the first "*<code>.csv"
// whose code is not the end of a longer one ("ES.csv" is no "S.csv").
QString csvFile(const QString& folder, const QString& code)
{
    const QString suffix = code + QStringLiteral(".csv");
    for (const QString& name : ListFolder(folder + QStringLiteral("/*") + suffix)) {
        // The position of the character just before the code. For "S.csv" it is -1, so the name is
        // the code alone and is accepted; for "ES.csv" it is 0 and the letter there rules the file
        // out. A digit or a separator in that place is accepted.
        const qsizetype before = name.size() - suffix.size() - 1;
        if (before >= 0 && name[before].isLetter())
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        // A folder can carry a matching name too; it is passed over and the search goes on.
        if (!QFileInfo(path).isDir())
            return path;
    }
    return {};
}

// The legacy section folder, when it can be entered.
QString sectionFolder(const QString& folder, int n)
{
    const QString sub = folder + QStringLiteral("/sect") + QString::number(n);
    const QFileInfo info(sub);
    // For a folder, execute permission is what allows entering it, so one that exists but is
    // closed to this user counts as absent.
    return info.isDir() && info.isExecutable() ? sub : QString();
}

// First lines of the files one qualification looks at, each read once.
class FirstLines {
public:
    explicit FirstLines(QString folder) : m_folder(std::move(folder)) {}
    // Field f of the file's first line is present and not empty.
    bool hasField(const QString& path, int f)
    {
        if (path.isEmpty())
            return false;
        // Several variables share a file, so the line is kept by path and later questions about
        // other fields do not open the file again.
        auto it = m_lines.find(path);
        if (it == m_lines.end()) {
            QByteArray line;
            bool ok = false;
            QFile file;
            if (OpenRegularFile(file, path, m_folder)) {
                // The read is limited to 1 MiB, so a file without line breaks is not loaded whole.
                // Fields beyond that limit would not be seen.
                line = file.readLine(1 << 20);
                ok = file.error() == QFileDevice::NoError && !line.isEmpty();
            }
            // A failure is stored as well, as nullopt, so a file that cannot be read is tried once
            // and then answers false for each field.
            it = m_lines.emplace(path, ok ? std::optional<QByteArray>(line) : std::nullopt).first;
        }
        if (!it->second)
            return false;
        // The view points into the byte array held by the map, which stays in place while the
        // fields are examined.
        const LineFields fields(std::string_view(it->second->constData(), size_t(it->second->size())));
        const auto field = fields.field(f);
        return field && !field->empty();
    }

private:
    QString m_folder;
    std::map<QString, std::optional<QByteArray>> m_lines;
};

}  // namespace

// The 74 variables do not fit in one 32-bit word, so they are split into 24, 30 and 20 bits.
// Variable 60, for instance, is bit 6 of the ExtraPath word. A code of either axis gives the same
// bit.
VariableBit BitOfVariable(int k)
{
    k = variableOf(k);
    if (k < 24)
        return {SelectionWord::Section, k};
    if (k < 54)
        return {SelectionWord::Path, k - 24};
    return {SelectionWord::ExtraPath, k - 54};
}

QString GraphSeriesName(int code)
{
    const int k = variableOf(code);
    // Takes a code of either axis, so 24 and 98 both give "Velocity-1". The longest name in the
    // table has 15 characters, which is within the limit of 19.
    for (const NameRange& r : kNames)
        if (k >= r.first && k <= r.last)
            return QString::asprintf(r.format, k - r.numberBase).left(19);
    return {};
}

// The reverse of GraphSeriesName, found by comparing with each generated name. Case and
// surrounding blanks do not matter. The result is a variable from 0 to 73 and carries no axis.
std::optional<int> GraphVariableByName(const QString& name)
{
    const QString wanted = name.trimmed();
    for (int k = 0; k < kGraphVariables; ++k)
        if (GraphSeriesName(k).compare(wanted, Qt::CaseInsensitive) == 0)
            return k;
    return std::nullopt;
}

bool VariableShownFor(int modelCode, int k)
{
    k = variableOf(k);
    // Flow, temperature and level of section 5. With the channels below, numbers 5 to 8, these are
    // what only model 2 shows.
    const bool sectionFive = k == 5 || k == 10 || k == 15;
    const bool upperChannels = k >= 20 && k <= 23;
    return modelCode == 2 || !(sectionFive || upperChannels);
}

bool GraphSelection::isSelected(int code) const
{
    // Tested before the lookup because BitOfVariable wraps any number into range, while the group
    // index below would run outside the array.
    if (code < 0 || code >= kSeriesCodes)
        return false;
    const VariableBit b = BitOfVariable(code);
    // Code 98 gives group 1 and variable 24, which is bit 0 of the Path word for the right axis.
    return (words[code / kGraphVariables][int(b.word)] >> b.bit) & 1u;
}

// Codes out of range are ignored. The highest bit used is 29, so the shift stays within an
// unsigned 32-bit value.
void GraphSelection::set(int code, bool on)
{
    if (code < 0 || code >= kSeriesCodes)
        return;
    const VariableBit b = BitOfVariable(code);
    uint32_t& w = words[code / kGraphVariables][int(b.word)];
    w = on ? (w | (1u << b.bit)) : (w & ~(1u << b.bit));
}

bool GraphSelection::empty() const
{
    for (const auto& group : words)
        for (uint32_t w : group)
            if (w)
                return false;
    return true;
}

// Works over both axes, which is possible because VariableShownFor reduces a code to its variable
// first. Code 79 is variable 5 on the right axis and is cleared for models other than 2.
void GraphSelection::keepShownFor(int modelCode)
{
    for (int code = 0; code < kSeriesCodes; ++code)
        if (!VariableShownFor(modelCode, code))
            set(code, false);
}

GraphSelection ReadGraphSelection(const QString& settingsFile)
{
    GraphSelection s;
    // A default of 0 is passed for each key, which stands for nothing selected in that word.
    for (int g = 0; g < 2; ++g)
        for (int w = 0; w < 3; ++w)
            s.words[g][w] = uint32_t(GetInteger(kGroup, QLatin1String(kKeys[g][w]), 0, settingsFile));
    return s;
}

bool WriteGraphSelection(const GraphSelection& selection, const QString& settingsFile)
{
    bool ok = true;
    for (int g = 0; g < 2; ++g)
        for (int w = 0; w < 3; ++w)
            ok = SetInteger(kGroup, QLatin1String(kKeys[g][w]), int(selection.words[g][w]), settingsFile) && ok;
    return ok;
}

GraphSelection PlottedSelection(const QString& settingsFile, int modelCode)
{
    // The stored words are left alone; only the returned copy is reduced to what the model shows.
    GraphSelection s = ReadGraphSelection(settingsFile);
    s.keepShownFor(modelCode);
    return s;
}

// Has no axis: k is reduced to its variable, so one answer holds for left and right.
bool AllowedWords::allows(int k) const
{
    const VariableBit b = BitOfVariable(k);
    return (words[int(b.word)] >> b.bit) & 1u;
}

// A variable is allowed when its field in the first line of its file is present and not empty;
// later lines are not looked at. Missing files and folders simply leave their bits clear.
AllowedWords QualifyDataSet(const QString& folder, DataSetKind kind, const std::function<void(const QString&)>& progress)
{
    AllowedWords allowed;
    FirstLines lines(folder);
    QString text = QStringLiteral("Qualifying dataset, Please be patient.");
    // Each step adds one dot to the same text, so the message grows as the work advances. The
    // callback may be empty.
    auto show = [&](bool dot) {
        if (dot)
            text += QLatin1Char('.');
        if (progress)
            progress(text);
    };
    auto allow = [&](int k, bool yes) {
        // Bits are only set, never cleared. A variable that several files can supply is therefore
        // allowed as soon as one of them has it.
        if (yes) {
            const VariableBit b = BitOfVariable(k);
            allowed.words[int(b.word)] |= 1u << b.bit;
        }
    };
    // One path file carries four variables. For path 3 they are gain 36, gain percent 46, signal
    // to noise 56 and sound velocity 66, in fields 2, 3, 4 and 1.
    auto paths = [&](const QString& pFile, int n) {
        allow(33 + n, lines.hasField(pFile, 2));
        allow(43 + n, lines.hasField(pFile, 3));
        allow(53 + n, lines.hasField(pFile, 4));
        allow(63 + n, lines.hasField(pFile, 1));
    };
    if (kind == DataSetKind::Csv) {
        allow(0, lines.hasField(csvFile(folder, QStringLiteral("S")), 1));
        show(false);
        for (int n = 1; n <= 5; ++n) {
            // A section's Q file supplies two variables, flow in field 1 and level in field 2.
            // Temperature has its own T file, again in field 2.
            const QString q = csvFile(folder, QStringLiteral("Q%1").arg(n));
            allow(n, lines.hasField(q, 1));
            allow(10 + n, lines.hasField(q, 2));
            allow(5 + n, lines.hasField(csvFile(folder, QStringLiteral("T%1").arg(n)), 2));
            show(true);
        }
        // One file holds all eight channels, channel n in field n, so it is looked up once before
        // the loop.
        const QString l = csvFile(folder, QStringLiteral("L"));
        for (int n = 1; n <= 8; ++n) {
            allow(15 + n, lines.hasField(l, n));
            show(true);
        }
        // Velocity works the same way, with path n in field n of a single file, while the other
        // path values come from one P file per path.
        const QString v = csvFile(folder, QStringLiteral("V"));
        for (int n = 1; n <= 10; ++n) {
            allow(23 + n, lines.hasField(v, n));
            paths(csvFile(folder, QStringLiteral("P%1").arg(n)), n);
            show(true);
        }
        return allowed;
    }
    allow(0, lines.hasField(firstFile(folder, QStringLiteral("*S")), 1));
    show(false);
    // The legacy layout keeps flow, temperature, level and velocity in one folder per section, for
    // sections 1 to 4.
    for (int n = 1; n <= 4; ++n) {
        const QString sub = sectionFolder(folder, n);
        if (!sub.isEmpty()) {
            const QString q = firstFile(sub, QStringLiteral("*Q?"));
            allow(n, lines.hasField(q, 1));
            allow(10 + n, lines.hasField(q, 2));
            allow(5 + n, lines.hasField(firstFile(sub, QStringLiteral("*T?")), 2));
            // A path qualifies when any section's velocity file has it.
            const QString v = firstFile(sub, QStringLiteral("*V?"));
            for (int p = 1; p <= 10; ++p)
                allow(23 + p, lines.hasField(v, p));
        }
        // Outside the test for the folder, so the progress advances for an absent section as well.
        show(true);
    }
    const QString l = firstFile(folder, QStringLiteral("*L"));
    for (int n = 1; n <= 4; ++n) {
        allow(15 + n, lines.hasField(l, n));
        show(true);
    }
    for (int n = 1; n <= 10; ++n) {
        // Legacy path files are numbered from 0, so path 10 is looked for as "*P9".
        paths(firstFile(folder, QStringLiteral("*P%1").arg(n - 1)), n);
        show(true);
    }
    return allowed;
}

// Gives the file and the field number in which the values of variable k are found. The path is
// empty when the data set has no such file.
SeriesSource SeriesSourceOf(const QString& folder, DataSetKind kind, int k)
{
    k = variableOf(k);
    const bool csv = kind == DataSetKind::Csv;
    // The file of one code in the data set (legacy: in `sub` when given).
    auto file = [&](const QString& code, const QString& sub = {}) {
        if (csv)
            return csvFile(folder, code);
        const QString where = sub.isEmpty() ? folder : sub;
        return where.isEmpty() ? QString() : firstFile(where, QStringLiteral("*") + code);
    };
    auto legacySection = [&](int n) {
        const QString sub = sectionFolder(folder, n);
        return sub;
    };
    if (k == 0)
        return {file(QStringLiteral("S")), 1};
    if (k <= 15) {
        // Flow (1..5), temperature (6..10), level (11..15) of section n.
        const int n = k <= 5 ? k : k <= 10 ? k - 5 : k - 10;
        // Flow and level share the Q file and differ only in the field. Variable 12 is level of
        // section 2, so Q2 and field 2; variable 8 is temperature of section 3, so T3 and field 2.
        const QString code = (k >= 6 && k <= 10 ? QStringLiteral("T") : QStringLiteral("Q")) + QString::number(n);
        const int field = k <= 5 ? 1 : 2;
        if (csv)
            return {file(code), field};
        const QString sub = legacySection(n);
        // The empty case is caught here because file() takes an empty sub to mean the data-set
        // folder itself and would search in the wrong place.
        return {sub.isEmpty() ? QString() : file(code, sub), field};
    }
    // The channel number is also its field: variable 18 is channel 3 in field 3.
    if (k <= 23)
        return {file(QStringLiteral("L")), k - 15};
    // The path number is again the field: variable 27 is path 4 in field 4.
    if (k <= 33) {
        if (csv)
            return {file(QStringLiteral("V")), k - 23};
        const QString sub = legacySection(1);
        return {sub.isEmpty() ? QString() : file(QStringLiteral("V1"), sub), k - 23};
    }
    static const int kPathFields[] = {2, 3, 4, 1};  // gain dB, gain %, SNR, sound velocity
    // Ten paths per quantity: variable 57 gives 23, so group 2 (signal to noise) and path 4. That
    // is field 4 of P4 in a CSV set and of P3 in a legacy one.
    const int group = (k - 34) / 10, n = (k - 34) % 10 + 1;
    return {file(QStringLiteral("P") + QString::number(csv ? n : n - 1)), kPathFields[group]};
}
