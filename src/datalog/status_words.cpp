#include "datalog/status_words.h"

#include "params/live_data.h"

namespace {
int32_t bit(int32_t word, int n) { return int32_t((uint32_t(word) >> n) & 1u); }
}

void ConvertThreeWordStatus(int32_t w1, int32_t w2, int32_t w3, LiveData& live)
{
    for (int p = 0; p < LiveData::kPaths; ++p) {
        int32_t s = bit(w1, p) << 1 | bit(w1, p + 10) << 2 | bit(w1, p + 20) << 3 | bit(w3, p + 12) << 4;
        if (s != 0)
            s |= status2930::PathActive;
        live.PathStatus[p] = s;
    }
    for (int s = 0; s < LiveData::kSections; ++s)
        live.SectionStatus[s] = 0;
    for (int s = 0; s < 4; ++s) {
        const int32_t method = int32_t((uint32_t(w2) >> (16 + 3 * s)) & 7u);
        live.SectionStatus[s] = bit(w2, s) | bit(w2, s + 4) << 1 | bit(w2, s + 8) << 2 | bit(w2, s + 12) << 3
                                | bit(w2, s + 28) << 4 | method << status2930::SectionMethodShift;
    }
    for (int c = 0; c < LiveData::kLevels; ++c)
        live.LevelStatus[c] = c < 4 ? int32_t((uint32_t(w3) >> (3 * c)) & 7u) : 0;
}

QString LevelStatusName(int code)
{
    static const char* const names[] = {"Good", "< minMA", "L Fail", "NG Paths", "> MaxLyr", "< Lvl Low", "S Fail"};
    return (code >= 0 && code < 7) ? QString::fromLatin1(names[code]) : QStringLiteral("Unknown");
}

QString IntegrationMethodName(int code)
{
    switch (code) {
    case 1: return QStringLiteral("Pipe");
    case 2: return QStringLiteral("Manning");
    case 3: return QStringLiteral("Single Path");
    case 5: return QStringLiteral("Multiple Path");
    default: return QStringLiteral("Unknown");
    }
}
