#include "meter/map_3640.h"

#include "params/parameter_set.h"

namespace map3640 {
namespace {

struct Item {
    RecordKind kind;
    int readCommand;
};

// The length of each item is the command table's; its place, the image's.
constexpr Item kItems[] = {
    {RecordKind::System, block::ReadSystem},   {RecordKind::Section, block::ReadSections},
    {RecordKind::Path, block::ReadPaths},      {RecordKind::Output, block::ReadOutputs},
    {RecordKind::Level, block::ReadLevels},    {RecordKind::Relay, block::ReadRelays},
    {RecordKind::Datalog, block::ReadDatalog},
};

ItemPlace placeFor(RecordKind kind, int readCommand, int base)
{
    const auto row = block::commandRow(readCommand);
    return {kind, readCommand, base, row ? static_cast<int>(row->words) : 0};
}

}  // namespace

std::optional<ItemPlace> placeOf(RecordKind kind)
{
    for (const Item& item : kItems)
        if (item.kind == kind)
            return placeFor(kind, item.readCommand, ParameterSet::groupBase(Family::F3640, kind));
    return std::nullopt;
}

std::optional<ItemPlace> placeOfCommand(int readCommand)
{
    if (readCommand == block::ReadFlowMeterId)
        return placeFor(RecordKind::Info, readCommand,
                        ParameterSet::groupBase(Family::F3640, RecordKind::Info) + FlowMeterIdWord);
    for (const Item& item : kItems)
        if (item.readCommand == readCommand)
            return placeOf(item.kind);
    return std::nullopt;
}

}  // namespace map3640
