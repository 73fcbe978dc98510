#pragma once
// The meter models pelion-sim can be. Each model is one factory that turns
// the command line into a SimDevice for a transport; adding a model is one
// row in the table of sim_models.cpp.
#include "params/records.h"
#include "sim/sim_device.h"
#include "sim/sim_options.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace sim {

// Where a device's notes (state changes worth showing) go.
using NoteSink = std::function<void(const QString&)>;

struct ModelInfo {
    ModelCode code;
    std::unique_ptr<SimDevice> (*make)(const SimOptions&, LinkKind, const NoteSink&, QString* error);
    bool saves = false;   // the factory honours --save
    QString name() const;      // as --model names it
    int defaultBaud() const;   // the family's line speed
};

const ModelInfo* findModel(const QString& name);
QStringList modelNames();

// The device for the options, or null with `error` set.
std::unique_ptr<SimDevice> makeDevice(const SimOptions& options, LinkKind link, const NoteSink& note, QString* error);

}
