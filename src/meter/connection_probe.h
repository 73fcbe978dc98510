#pragma once
// After a Connect found no meter of its family: one short question in the
// other family's protocol, so the operator hears "that is a 3640" rather
// than "no answer". Read-only on both sides (a 3640 that answers the
// attention is resumed at once).
#include <cstdint>

class CComm;

// The family that answered as its model code: M3640, or M2930 for either
// register-protocol family; 0 when nothing did. `triedModel` is the family that failed; the caller
// holds the link's lease.
int32_t ProbeOtherFamily(CComm& link, int32_t triedModel, int32_t meterId);
