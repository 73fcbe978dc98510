#pragma once
// One meter object of a model family.
#include <QString>
#include <memory>

class CMeter;
class CCommCenter;

// 1 = 3640, 2 = 2930, 3 = 2930+; null for any other code.
std::unique_ptr<CMeter> CreateMeter(int modelCode, CCommCenter* commCenter);

// The family's name in window titles: "3640", "2930", "2930+"; empty for
// any other code.
QString ModelName(int modelCode);
