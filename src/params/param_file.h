#pragma once
// Parameter files chosen by their extension (".cfg" text, ".acd" binary,
// compared without regard to case), for callers that take any of the two.
//
//   parameterFileKind(path)
//   readParameterFile(path, model, error)   a .cfg needs the model (the file
//       names none); an .acd brings its own, and a given model that disagrees
//       is refused ("Parameter file is not for this model type")
//   writeParameterFile(set, model, path, error)
//   comparisonModel(path, other, given)     how a .cfg compared with an .acd is read
//   parseModelName("3640" | "2930" | "2930+"), modelName(code)
#include "params/parameter_set.h"

#include <QString>
#include <optional>

enum class ParamFileKind { Text, Binary, Unknown };

ParamFileKind parameterFileKind(const QString& path);

std::optional<ModelCode> parseModelName(const QString& name);
QString modelName(ModelCode model);

struct LoadedParameters {
    ParameterSet set;
    ModelCode model;
};

// Failures of the binary codec reach the operator through the host; `error`
// is set for everything else (and left empty when the host was told).
std::optional<LoadedParameters> readParameterFile(const QString& path, std::optional<ModelCode> model,
                                                  QString& error);
bool writeParameterFile(const ParameterSet& set, ModelCode model, const QString& path, QString& error);

// The model to read `path` with when it is compared with `other`: `given`
// when set; else, for a .cfg beside an .acd, the model that .acd names.
std::optional<ModelCode> comparisonModel(const QString& path, const QString& other, std::optional<ModelCode> given);
