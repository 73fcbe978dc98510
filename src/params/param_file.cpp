/*
 * Picks the text or the binary codec by a file's suffix and settles which model the file is read
 * as. Reading fills a fresh set made for that model and returns it only when the codec succeeds,
 * so a caller does not see a half-filled one. A failure is described either in `error` or in a
 * message already given to the host; when `error` is empty after a failure, the host has been told
 * and the caller need not report it again.
 */
#include "params/param_file.h"

#include "params/binary_param_file.h"
#include "params/text_param_file.h"
#include "platform/host.h"

#include <QFileInfo>

ParamFileKind parameterFileKind(const QString& path)
{
    // suffix() is what follows the last dot, so "site.old.CFG" counts as text.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("cfg"))
        return ParamFileKind::Text;
    if (suffix == QLatin1String("acd"))
        return ParamFileKind::Binary;
    return ParamFileKind::Unknown;
}

std::optional<ModelCode> parseModelName(const QString& name)
{
    // The match is exact: "2930 " with a trailing blank names no model.
    if (name == QLatin1String("3640"))
        return ModelCode::M3640;
    if (name == QLatin1String("2930"))
        return ModelCode::M2930;
    if (name == QLatin1String("2930+"))
        return ModelCode::M2930Plus;
    return std::nullopt;
}

QString modelName(ModelCode model)
{
    switch (model) {
    case ModelCode::M3640: return QStringLiteral("3640");
    case ModelCode::M2930: return QStringLiteral("2930");
    case ModelCode::M2930Plus: return QStringLiteral("2930+");
    }
    // Reached only by a value outside the enumerators, for instance one cast from an unchecked
    // number.
    return {};
}

std::optional<LoadedParameters> readParameterFile(const QString& path, std::optional<ModelCode> model,
                                                  QString& error)
{
    error.clear();
    switch (parameterFileKind(path)) {
    case ParamFileKind::Text: {
        // A text file is not asked for its model here, so the caller has to supply one before a
        // set of the right family can be made.
        if (!model) {
            error = QStringLiteral("%1 names no model: give --model 3640, 2930 or 2930+").arg(path);
            return std::nullopt;
        }
        LoadedParameters loaded{ParameterSet::forModel(*model), *model};
        bool refused = false;
        if (!readTextFile(loaded.set, *model, path, &refused)) {
            if (!refused)   // else the host was told
                error = QStringLiteral("Unable to read flowmeter parameter file\n%1").arg(path);
            return std::nullopt;
        }
        return loaded;
    }
    case ParamFileKind::Binary: {
        // Without a model the file's own code decides; an unusable code is
        // refused by the codec like any other mismatch.
        const std::optional<int32_t> code = binaryFileModel(path);
        // `code` is empty when the file cannot be opened or has fewer than four bytes. The default
        // then only serves to reach loadBinary, which opens the file again and tells the host what
        // is wrong. A model given by the caller wins over the file's code, and loadBinary refuses
        // the file if the two disagree.
        ModelCode chosen = ModelCode::M2930;
        if (model)
            chosen = *model;
        else if (code && isValidModelCode(*code))
            chosen = static_cast<ModelCode>(*code);
        LoadedParameters loaded{ParameterSet::forModel(chosen), chosen};
        if (!loadBinary(loaded.set, chosen, path))
            return std::nullopt;
        return loaded;
    }
    case ParamFileKind::Unknown:
        break;
    }
    error = QStringLiteral("Invalid File Name\n%1 (use .cfg or .acd)").arg(path);
    return std::nullopt;
}

bool writeParameterFile(const ParameterSet& set, ModelCode model, const QString& path, QString& error)
{
    error.clear();
    switch (parameterFileKind(path)) {
    case ParamFileKind::Text:
        if (!writeTextFile(set, model, path)) {
            error = QStringLiteral("Parameters not Saved\n%1").arg(path);
            return false;
        }
        return true;
    case ParamFileKind::Binary:
        // saveBinary reports its own failures to the host, so `error` stays empty even when this
        // returns false.
        return saveBinary(set, model, path);
    case ParamFileKind::Unknown:
        break;
    }
    error = QStringLiteral("Invalid File Name\n%1 (use .cfg or .acd)").arg(path);
    return false;
}

// Finds the model for reading a text file that is to be compared with a binary one: with "a.cfg"
// as `path`, "b.acd" as `other` and no model given, the code stored in "b.acd" decides. Other
// pairings return `given` as it is, even when it is empty, so the order of the two paths matters.
std::optional<ModelCode> comparisonModel(const QString& path, const QString& other, std::optional<ModelCode> given)
{
    if (given || parameterFileKind(path) != ParamFileKind::Text || parameterFileKind(other) != ParamFileKind::Binary)
        return given;
    const std::optional<int32_t> code = binaryFileModel(other);
    if (code && isValidModelCode(*code))
        return static_cast<ModelCode>(*code);
    // Without a usable code nothing is guessed; readParameterFile then asks for a model when it
    // gets the text file.
    return std::nullopt;
}
