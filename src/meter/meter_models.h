#pragma once
// The meter families by model code: the one factory of meter objects and
// what each family's link uses by default. Names of the models ("3640",
// "2930", "2930+") are mapped by parseModelName / modelName
// (params/param_file.h).
#include "params/records.h"

#include <memory>

class CMeter;
class CCommCenter;

struct MeterModel {
    ModelCode code;
    int tcpPort;      // offered by the connection dialog
    int serialBaud;   // the family's fixed line speed (the 2930+: its default)
};

constexpr MeterModel meterModel(ModelCode code)
{
    switch (code) {
    case ModelCode::M3640: return {code, 10001, 19200};
    case ModelCode::M2930: return {code, 502, 9600};
    case ModelCode::M2930Plus: return {code, 502, 9600};
    }
    return {code, 0, 0};
}

// A meter object of the family, not connected.
std::unique_ptr<CMeter> CreateMeter(ModelCode model, CCommCenter* commCenter);
// The same for a code as the model choice gives it; null for any code but
// 1, 2 and 3.
std::unique_ptr<CMeter> CreateMeter(int modelCode, CCommCenter* commCenter);
