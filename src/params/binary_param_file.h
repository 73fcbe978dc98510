#pragma once
// The binary parameter file (.acd): the model code (4 bytes, little-endian)
// followed by the family's parameter image (ParameterSet::image()), at a
// byte offset (the program always uses 0).
//
//   saveBinary(set, model, path)  writes code and image through a temporary
//       file beside the target (SaveFile: every write and the sync checked),
//       then replaces the target; bytes an existing longer file holds beyond
//       the image are kept. A 2930-family set whose ISMode is none of 0..3 is
//       not saved ("IS/Non-IS/Burst = %d is none of its choices (0 to 3): not
//       saved\n%s"): the loader would read it back as 0.
//   loadBinary(set, model, path)  reads a regular file only, into a scratch
//       image, and takes it only when the code matches `model` and the whole
//       image is there; the 2930 family then clamps ISMode (above 3 becomes
//       0). On failure the set is unchanged and the operator is told why.
//   binaryFileModel(path)         the code a file starts with, if it has one.
//
// Messages: "Error code %d encountered opening file\n%s",
// "Error code %d encountered reading file\n%s", "Error code %d writing file\n%s",
// "Parameter file is not for this model type",
// "Parameter file is incomplete\n%s" (shorter than the image).
#include "params/parameter_set.h"

#include <QString>
#include <optional>

bool saveBinary(const ParameterSet& set, ModelCode model, const QString& path, qint64 offset = 0);
bool loadBinary(ParameterSet& set, ModelCode model, const QString& path, qint64 offset = 0);
std::optional<int32_t> binaryFileModel(const QString& path);
