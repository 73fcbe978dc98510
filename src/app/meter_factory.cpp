/*
 * Turns a model code into a new meter object owned by the caller, or into its title text; both
 * switches share the codes, so a new family needs a case in each.
 */
#include "app/meter_factory.h"
#include "meter/c2930mb.h"
#include "meter/c2930p.h"
#include "meter/c3640.h"

std::unique_ptr<CMeter> CreateMeter(int modelCode, CCommCenter* commCenter)
{
    switch (modelCode) {
    case 1: return std::make_unique<C3640>(commCenter);
    case 2: return std::make_unique<C2930MB>(commCenter);
    case 3: return std::make_unique<C2930P>(commCenter);
    default: return nullptr;
    }
}

QString ModelName(int modelCode)
{
    switch (modelCode) {
    case 1: return QStringLiteral("3640");
    case 2: return QStringLiteral("2930");
    case 3: return QStringLiteral("2930+");
    default: return QString();
    }
}
