#include "sim/sim_models.h"

#include "meter/meter_models.h"
#include "params/param_file.h"
#include "sim/sim2930_device.h"
#include "sim/sim3640_device.h"

namespace sim {
namespace {

template <bool Plus>
std::unique_ptr<SimDevice> make2930(const SimOptions& o, LinkKind link, const NoteSink& note, QString* error)
{
    auto device = std::make_unique<sim2930::Device>(Plus, link, o.seed);
    if (!o.stateFile.isEmpty()) {
        if (!device->registers().loadStateFile(o.stateFile, error))
            return nullptr;
        device->setAddress(device->registers().integer(map2930::HostId));
    }
    if (o.id > 0)
        device->setAddress(o.id);
    if (!o.key.isEmpty()) {
        const QByteArray key = o.key.toLatin1();
        if (key.size() != 4 || o.key.toLatin1() != o.key.toUtf8()) {
            *error = QStringLiteral("--key wants four ASCII characters");
            return nullptr;
        }
        device->setKey(key);
    }
    device->setNoteSink(note);
    if (!o.saveFile.isEmpty()) {
        sim2930::Device* d = device.get();
        const QString path = o.saveFile;
        device->setChangeHook([d, path, note] {
            QString why;
            if (!d->registers().saveStateFile(path, &why) && note)
                note(why);
        });
    }
    return device;
}

constexpr ModelInfo kModels[] = {
    {ModelCode::M2930, &make2930<false>, true},
    {ModelCode::M2930Plus, &make2930<true>, true},
    {ModelCode::M3640, &sim3640::makeDevice},
};

}

QString ModelInfo::name() const { return modelName(code); }
int ModelInfo::defaultBaud() const { return meterModel(code).serialBaud; }

const ModelInfo* findModel(const QString& name)
{
    for (const ModelInfo& m : kModels)
        if (name == m.name())
            return &m;
    return nullptr;
}

QStringList modelNames()
{
    QStringList names;
    for (const ModelInfo& m : kModels)
        names << m.name();
    return names;
}

std::unique_ptr<SimDevice> makeDevice(const SimOptions& options, LinkKind link, const NoteSink& note, QString* error)
{
    const ModelInfo* model = findModel(options.model);
    if (!model) {
        *error = QStringLiteral("unknown model \"%1\" (known: %2)").arg(options.model, modelNames().join(QStringLiteral(", ")));
        return nullptr;
    }
    if (!options.saveFile.isEmpty() && !model->saves) {
        *error = QStringLiteral("--save is not offered for the %1").arg(options.model);
        return nullptr;
    }
    return model->make(options, link, note, error);
}

}
