#pragma once
// The text parameter file (.cfg): one ParameterSet as INI-style text, in the
// variant of a model (3640, 2930, or 2930 with the 2930+ groups appended):
// the set's family picks the variant, ModelCode::M2930Plus adds the groups.
// Lines end in CR LF; floats have six decimals, or as many more as it takes
// to read back the same float (FloatValueText). The file names no model: any
// variant reads with any reader, key by key, and a key a reader does not ask
// for leaves its field as it was.
//
//   writeTextFile(set, model, path)  true once the whole file is in place. The
//       text goes to a temporary file beside the target (SaveFile), which
//       replaces the target only when every line and the sync went through; a
//       failed line or sync shows "Error:<code> occurred writing line\n<path>",
//       a file that cannot be made "Error code <code> encountered opening
//       file\n<path>", and nothing is replaced.
//   readTextFile(set, model, path)   false (set unchanged) when the file cannot
//       be opened or is not a regular file, and when it holds none of the
//       groups of the model's variant: "not a parameter file\n<path>" (random
//       bytes, an empty file, UTF-16 text), `refused` then says so. Otherwise
//       reads the model's keys (missing keys take their defaults), runs
//       DeriveMeterInfo and gives true. A file of another family shares the
//       groups and reads as before.
//   isParameterText(set, model, ini) whether the text holds such a group.
//
//   textFileContent / readTextContent  the same, on text in memory.
//   NonFiniteValueKeys(set)          the floats a meter is sent (system,
//       sections, paths, outputs, level inputs, relays) that hold no number
//       (NaN, infinite), named by group and key: "[Section2] PipeArea".
#include "params/ini_reader.h"
#include "params/parameter_set.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

bool writeTextFile(const ParameterSet& set, ModelCode model, const QString& path);
bool readTextFile(ParameterSet& set, ModelCode model, const QString& path, bool* refused = nullptr);
bool isParameterText(const ParameterSet& set, ModelCode model, const IniReader& ini);

QStringList NonFiniteValueKeys(const ParameterSet& set);

// The file's lines, each ending in CR LF.
QList<QByteArray> textFileLines(const ParameterSet& set, ModelCode model);
QByteArray textFileContent(const ParameterSet& set, ModelCode model);
void readTextContent(ParameterSet& set, ModelCode model, const IniReader& ini);

// A float as the file writes it: "%.<decimals>f" when that reads back as the
// same float (bit for bit), else the fewest more decimals that do, else the
// shortest exponent form that does ("2.8e-06"). NaN and infinities as "%f"
// gives them.
QString FloatValueText(float value, int decimals = 6);

// A dotted IPv4 text back to its word, as the file reader takes it: each
// part's leading digits, truncated to a byte; 0 when none.
uint32_t parseIpAddress(const QByteArray& text);
