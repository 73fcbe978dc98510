#pragma once
// The "[--model 3640|2930|2930+] FILE..." part that the parameter-file verbs
// (convert, show, diff) share.
#include "params/records.h"

#include <QString>
#include <QStringList>
#include <optional>

struct ParamFileArgs {
    std::optional<ModelCode> model;
    QStringList files;   // each a .cfg or an .acd
};

// Takes "--model M" out of `args` into `model` (left as it is without the
// option). On a usage error prints it and gives the exit code to return.
std::optional<int> takeModelOption(QStringList& args, const QString& verb, std::optional<ModelCode>& model);

// Takes --model and exactly `fileCount` parameter files out of `args` (the
// verb's own options already taken). On a usage error prints it and gives the
// exit code to return; nullopt when `out` is filled.
std::optional<int> takeParamFileArgs(QStringList args, const QString& verb, int fileCount,
                                     const QString& countMessage, ParamFileArgs& out);
