#pragma once
// The text parameter file (.cfg): one ParameterSet as INI-style text, in the
// variant of a model (3640, 2930, or 2930 with the 2930+ groups appended):
// the set's family picks the variant, ModelCode::M2930Plus adds the groups.
// Lines end in CR LF; floats have six decimals. The file names no model: any
// variant reads with any reader, key by key, and a key a reader does not ask
// for leaves its field as it was.
//
//   writeTextFile(set, model, path)  true once the whole file is in place. The
//       text goes to a temporary file beside the target, which replaces the
//       target only when every line was written; a failed line shows
//       "Error:<code> occurred writing line" and nothing is replaced.
//   readTextFile(set, model, path)   false (set unchanged) when the file cannot
//       be opened; otherwise reads the model's keys (missing keys take their
//       defaults), runs DeriveMeterInfo and gives true.
//
//   textFileContent / readTextContent  the same, on text in memory.
#include "params/ini_reader.h"
#include "params/parameter_set.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

bool writeTextFile(const ParameterSet& set, ModelCode model, const QString& path);
bool readTextFile(ParameterSet& set, ModelCode model, const QString& path);

// The file's lines, each ending in CR LF.
QList<QByteArray> textFileLines(const ParameterSet& set, ModelCode model);
QByteArray textFileContent(const ParameterSet& set, ModelCode model);
void readTextContent(ParameterSet& set, ModelCode model, const IniReader& ini);

// A dotted IPv4 text back to its word, as the file reader takes it: each
// part's leading digits, truncated to a byte; 0 when none.
uint32_t parseIpAddress(const QByteArray& text);
