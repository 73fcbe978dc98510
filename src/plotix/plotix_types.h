// Plain value types shared by the Plotix model and its painting.
#pragma once
#include <cstdint>

namespace plotix {

using COLORREF = std::uint32_t;

// Edges like a Windows RECT: right and bottom lie just outside.
struct PRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const PRect&) const = default;
};

struct PPoint {
    int x = 0, y = 0;
    bool operator==(const PPoint&) const = default;
};

struct PSize {
    int cx = 0, cy = 0;
    bool operator==(const PSize&) const = default;
};

struct DataPoint {
    double x = 0.0, y = 0.0;
};

struct ZoomRecord {
    struct Pair { double min, max; };
    Pair axis[4];
};
static_assert(sizeof(ZoomRecord) == 64);

inline constexpr double kOneMinute = 1.0 / 1440.0;
inline constexpr double kOneHour = 1.0 / 24.0;
inline constexpr double kOneDay = 1.0;
// Series stop growing at this size once the graph has a Real-Time axis.
inline constexpr int kRealTimePointCap = 4000;

}  // namespace plotix
