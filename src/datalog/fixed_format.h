#pragma once
// printf's "%.Nf" of a single-precision value, byte for byte, without the
// locale and without printf's cost: the series writers format millions of
// logged values. Values that are not finite, or too large for the fast
// path, go through std::to_chars, which gives the same text.
#include <cstdint>

// Longest text FormatFixed writes (a float's largest value with 6 decimals).
inline constexpr int kFixedChars = 64;

// Writes the text at `out` and returns the end. `decimals` 0..9.
char* FormatFixed(float value, int decimals, char* out);
// Decimal integer ("%d").
char* FormatInt(int32_t value, char* out);
