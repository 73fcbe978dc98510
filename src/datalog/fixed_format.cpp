/*
 * Maps a decimal count known only at run time to the matching compile-time formatter, and holds
 * the std::to_chars route for values the fast path declines.
 */
#include "datalog/fixed_format.h"

#include <charconv>

char* fixed_detail::slow(float value, int decimals, char* out)
{
    const auto r = std::to_chars(out, out + kFixedChars, double(value), std::chars_format::fixed, decimals);
    // 39 integer digits, sign, point and 9 decimals make 50 characters, within kFixedChars.
    if (r.ec != std::errc()) {
        *out = '0';
        return out + 1;
    }
    return r.ptr;
}

char* FormatFixed(float value, int decimals, char* out)
{
    switch (decimals) {
    case 0: return FormatFixedN<0>(value, out);
    case 1: return FormatFixedN<1>(value, out);
    case 2: return FormatFixedN<2>(value, out);
    case 3: return FormatFixedN<3>(value, out);
    case 4: return FormatFixedN<4>(value, out);
    case 5: return FormatFixedN<5>(value, out);
    case 6: return FormatFixedN<6>(value, out);
    case 7: return FormatFixedN<7>(value, out);
    case 8: return FormatFixedN<8>(value, out);
    case 9: return FormatFixedN<9>(value, out);
    // Counts outside 0..9 are clamped: -2 gives 0 decimals, 12 gives 9.
    default: return fixed_detail::slow(value, decimals < 0 ? 0 : 9, out);
    }
}

