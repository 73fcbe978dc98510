/*
 * Creates the meter object for a model code; the integer form checks the code before casting it
 * for the enum form.
 */
#include "meter/meter_models.h"

#include "meter/c2930mb.h"
#include "meter/c2930p.h"
#include "meter/c3640.h"

std::unique_ptr<CMeter> CreateMeter(ModelCode model, CCommCenter* commCenter)
{
    switch (model) {
    case ModelCode::M3640: return std::make_unique<C3640>(commCenter);
    case ModelCode::M2930: return std::make_unique<C2930MB>(commCenter);
    case ModelCode::M2930Plus: return std::make_unique<C2930P>(commCenter);
    }
    // Reached only by a value that matches none of the cases.
    return nullptr;
}

std::unique_ptr<CMeter> CreateMeter(int modelCode, CCommCenter* commCenter)
{
    return isValidModelCode(modelCode) ? CreateMeter(ModelCode(modelCode), commCenter) : nullptr;
}
