#include "meter/map_2930.h"

#include "params/parameter_set.h"

#include <algorithm>
#include <cstring>

namespace map2930 {
namespace {

constexpr RecordKind kImageGroups[] = {RecordKind::System, RecordKind::Section, RecordKind::Path,
                                       RecordKind::Output, RecordKind::Level, RecordKind::Relay};

// MeterInfo words that live in the image.
struct InfoValue {
    int value;
    std::size_t offset;
};
constexpr InfoValue kInfoValues[] = {
    {HostId, offsetof(MeterInfo, HostID)},          {SlaveId, offsetof(MeterInfo, SlaveID)},
    {IpAddress, offsetof(MeterInfo, IPAddress)},    {SubnetMask, offsetof(MeterInfo, SubnetMask)},
    {Gateway, offsetof(MeterInfo, DefaultGateway)}, {PulseBurst, offsetof(MeterInfo, ISMode)},
};

}  // namespace

std::vector<uint32_t> imageOf(const ParameterSet& set, int values)
{
    std::vector<uint32_t> image(static_cast<size_t>(std::max(values, ImageValues)), 0);
    for (RecordKind kind : kImageGroups) {
        const int words = recordWords(kind);
        for (int i = 0; i < set.count(kind); ++i)
            set.get(kind, i, std::as_writable_bytes(std::span(&image[size_t(recordValue(kind, i))], size_t(words))));
    }
    const MeterInfo info = set.info();
    for (const InfoValue& v : kInfoValues)
        std::memcpy(&image[size_t(v.value)], reinterpret_cast<const char*>(&info) + v.offset, 4);
    if (values >= ImageValuesPlus) {
        const PlusParams plus = set.record<PlusParams>();
        std::memcpy(&image[size_t(Plus)], &plus, sizeof plus);
    }
    return image;
}

void applyImage(ParameterSet& set, std::span<const uint32_t> image)
{
    if (image.size() < size_t(ImageValues))
        return;
    for (RecordKind kind : kImageGroups) {
        const int words = recordWords(kind);
        for (int i = 0; i < set.count(kind); ++i)
            set.put(kind, i, std::as_bytes(image.subspan(size_t(recordValue(kind, i)), size_t(words))));
    }
    MeterInfo info = set.info();
    for (const InfoValue& v : kInfoValues)
        std::memcpy(reinterpret_cast<char*>(&info) + v.offset, &image[size_t(v.value)], 4);
    set.setInfo(info);
    if (image.size() >= size_t(ImageValuesPlus)) {
        PlusParams plus;
        std::memcpy(&plus, &image[size_t(Plus)], sizeof plus);
        set.put(0, plus);
    }
}

}  // namespace map2930
