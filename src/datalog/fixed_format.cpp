#include "datalog/fixed_format.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace {
constexpr uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

char* slow(float value, int decimals, char* out)
{
    const auto r = std::to_chars(out, out + kFixedChars, double(value), std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) {
        *out = '0';
        return out + 1;
    }
    return r.ptr;
}

char* digits(uint64_t v, char* out)
{
    char tmp[24];
    int n = 0;
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        *out++ = tmp[--n];
    return out;
}
}

char* FormatFixed(float value, int decimals, char* out)
{
    if (decimals < 0 || decimals > 9)
        return slow(value, decimals < 0 ? 0 : 9, out);
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const int biased = int((bits >> 23) & 0xFF);
    if (biased == 0xFF)
        return slow(value, decimals, out);
    const uint32_t fraction = bits & 0x7FFFFF;
    // value = mantissa x 2^exponent exactly; scaled by 10^decimals it is an
    // integer over a power of two, rounded to nearest, ties to even, as printf does.
    const uint64_t mantissa = biased == 0 ? fraction : (fraction | 0x800000u);
    const int exponent = biased == 0 ? -149 : biased - 150;
    const uint64_t scaled = mantissa * kPow10[decimals];   // below 2^54
    uint64_t q = 0;
    if (exponent >= 0) {
        if (exponent > 9)   // 2^33 and above: rare enough for the slow path
            return slow(value, decimals, out);
        q = scaled << exponent;
    } else {
        const int shift = -exponent;
        if (shift < 64) {
            q = scaled >> shift;
            const uint64_t rest = scaled & ((uint64_t(1) << shift) - 1);
            const uint64_t half = uint64_t(1) << (shift - 1);
            if (rest > half || (rest == half && (q & 1)))
                ++q;
        }   // else below half of the last digit: 0
    }
    if (bits >> 31)
        *out++ = '-';
    const uint64_t unit = kPow10[decimals];
    out = digits(q / unit, out);
    if (decimals > 0) {
        *out++ = '.';
        uint64_t f = q % unit;
        for (int i = decimals - 1; i >= 0; --i) {
            out[i] = char('0' + f % 10);
            f /= 10;
        }
        out += decimals;
    }
    return out;
}

char* FormatInt(int32_t value, char* out)
{
    return std::to_chars(out, out + 12, value).ptr;
}
