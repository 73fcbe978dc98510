/*
 * Stops work that needs a meter object when none has been chosen.
 */
#include "datalog/log_meter.h"

#include "platform/host.h"

bool LogMeterChosen(const LogMeter* meter)
{
    if (meter)
        return true;
    host().message(QStringLiteral("A flowmeter type must be chosen first"));
    return false;
}
