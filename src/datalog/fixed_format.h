#pragma once
// printf's "%.Nf" of a single-precision value, byte for byte, without the
// locale and without printf's cost: the series writers format millions of
// logged values. Values that are not finite, or too large for the fast
// path, go through std::to_chars, which gives the same text.
#include <bit>
#include <cstdint>
#include <cstring>

// Longest text FormatFixed writes (a float's largest value with 6 decimals).
inline constexpr int kFixedChars = 64;

// Writes the text at `out` and returns the end. `decimals` 0..9.
char* FormatFixed(float value, int decimals, char* out);
// The same with the decimals fixed at compile time (0..9).
template <int Decimals>
char* FormatFixedN(float value, char* out);
// Decimal integer ("%d"), inline: status files hold a dozen per line.
inline char* FormatInt(int32_t value, char* out);

namespace fixed_detail {
inline constexpr uint64_t kPow10[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
// "00" .. "99"
inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* slow(float value, int decimals, char* out);

// ".000" .. ".999": three decimals and their point in one store.
struct Triples {
    char text[1000][4];
    constexpr Triples() : text()
    {
        for (int i = 0; i < 1000; ++i) {
            text[i][0] = '.';
            text[i][1] = char('0' + i / 100);
            text[i][2] = char('0' + i / 10 % 10);
            text[i][3] = char('0' + i % 10);
        }
    }
};
inline constexpr Triples kTriples{};

inline int digitCount(uint64_t v)
{
    int n = 1;
    for (uint64_t limit = 10; v >= limit && n < 20; limit *= 10)
        ++n;
    return n;
}

// Decimal digits of v, two at a time; the usual magnitudes without a loop.
inline char* digits(uint64_t v, char* out)
{
    if (v < 10) {
        *out = char('0' + v);
        return out + 1;
    }
    if (v < 100) {
        std::memcpy(out, kPairs + 2 * v, 2);
        return out + 2;
    }
    if (v < 1000) {
        *out = char('0' + v / 100);
        std::memcpy(out + 1, kPairs + 2 * (v % 100), 2);
        return out + 3;
    }
    if (v < 10000) {
        std::memcpy(out, kPairs + 2 * (v / 100), 2);
        std::memcpy(out + 2, kPairs + 2 * (v % 100), 2);
        return out + 4;
    }
    char* end = out + digitCount(v);
    char* p = end;
    while (v >= 100) {
        const unsigned pair = unsigned(v % 100);
        v /= 100;
        p -= 2;
        std::memcpy(p, kPairs + 2 * pair, 2);
    }
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * v, 2);
    } else {
        *--p = char('0' + v);
    }
    return end;
}

// Exactly `Count` digits of v (below 10^Count), leading zeros kept.
template <int Count>
inline void fixedDigits(uint64_t v, char* out)
{
    char* p = out + Count;
    int count = Count;
    while (count >= 2) {
        const unsigned pair = unsigned(v % 100);
        v /= 100;
        p -= 2;
        std::memcpy(p, kPairs + 2 * pair, 2);
        count -= 2;
    }
    if (count == 1)
        *--p = char('0' + v % 10);
}

// The fast path; false when the value needs the slow one. value = mantissa x
// 2^exponent exactly; scaled by 10^decimals it is an integer over a power of
// two, rounded to nearest, ties to even, as printf does.
template <int Decimals>
inline bool fast(float value, char*& out)
{
    constexpr uint64_t unit = kPow10[Decimals];
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const int biased = int((bits >> 23) & 0xFF);
    if (biased == 0xFF)
        return false;
    const uint32_t fraction = bits & 0x7FFFFF;
    const uint64_t mantissa = biased == 0 ? fraction : (fraction | 0x800000u);
    const int exponent = biased == 0 ? -149 : biased - 150;
    const uint64_t scaled = mantissa * unit;   // below 2^54
    uint64_t q = 0;
    if (exponent >= 0) {
        if (exponent > 9)   // 2^33 and above: rare enough for the slow path
            return false;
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
    char* p = out;
    if (bits >> 31)
        *p++ = '-';
    p = digits(q / unit, p);
    if constexpr (Decimals == 3) {
        std::memcpy(p, kTriples.text[q % unit], 4);
        p += 4;
    } else if constexpr (Decimals > 0) {
        *p++ = '.';
        fixedDigits<Decimals>(q % unit, p);
        p += Decimals;
    }
    out = p;
    return true;
}
}  // namespace fixed_detail

template <int Decimals>
inline char* FormatFixedN(float value, char* out)
{
    static_assert(Decimals >= 0 && Decimals <= 9);
    char* p = out;
    return fixed_detail::fast<Decimals>(value, p) ? p : fixed_detail::slow(value, Decimals, out);
}

inline char* FormatInt(int32_t value, char* out)
{
    if (value < 0) {
        *out++ = '-';
        return fixed_detail::digits(uint64_t(-int64_t(value)), out);
    }
    return fixed_detail::digits(uint64_t(value), out);
}
