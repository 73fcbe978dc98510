#include "datalog/bin_record.h"

#include "base/regular_file.h"
#include "datalog/time_stamp.h"
#include "platform/host.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

BinRecord DecodeBinRecord(const uint8_t* bytes)
{
    BinRecord r;
    // memcpy works at any alignment of bytes and takes the words in the host's byte order.
    std::memcpy(&r.dateWord, bytes, 4);
    std::memcpy(&r.timeWord, bytes + 4, 4);
    std::memcpy(&r.live, bytes + 8, LiveData::k2930Bytes);
    return r;
}

QString BinTimeStamp(uint32_t dateWord, uint32_t timeWord)
{
    // Year 24 becomes 2024, while a stored 2024 stays as it is.
    int year = int(dateWord & 0xFFFFu);
    if (year < 2000)
        year += 2000;
    return FieldTimeStamp(int((dateWord >> 16) & 0xFFu), int(dateWord >> 24), year, int((timeWord >> 8) & 0xFFu),
                          int((timeWord >> 16) & 0xFFu), int(timeWord >> 24));
}

QString BinDataSetPrefix(uint32_t dateWord)
{
    return QString::asprintf("%.2d%.2d%.4d", int((dateWord >> 16) & 0xFFu), int(dateWord >> 24),
                             int(dateWord & 0xFFFFu));
}

float BinSeriesValue(const LiveData& live, int series)
{
    // % keeps the sign in C++, so -1 stays -1 and the next step makes it 73.
    int i = series % BinSeriesCount;
    if (i < 0)
        i += BinSeriesCount;
    if (i == 0)
        return live.TotalFlow;
    if (i <= 5)
        return live.SectionFlow[i - 1];
    if (i <= 10)
        return live.SectionTemperature[i - 6];
    if (i <= 15)
        return live.SectionLevel[i - 11];
    if (i <= 23)
        return live.LevelValue[i - 16];
    const float* groups[] = {live.PathVelocity, live.PathGainDb, live.PathGainPct, live.PathSnr, live.PathVSound};
    // Five groups of ten paths start at 24: index 47 gives (47 - 24) / 10 = 2, PathGainPct, and
    // remainder 3, the fourth path.
    const int g = (i - 24) / LiveData::kPaths;
    return groups[g][(i - 24) % LiveData::kPaths];
}

bool ReadFileBytes(const QString& path, void* buffer, int count, int64_t offset, const QString& insideFolder)
{
    if (!buffer || count < 0 || offset < 0)
        return false;
    const int fd = OpenRegularFile(path, insideFolder);
    if (fd < 0) {
        host().message(QStringLiteral("Error code %1 encountered opening file\n%2").arg(errno).arg(path));
        return false;
    }
    auto* out = static_cast<char*>(buffer);
    int done = 0;
    bool ok = true;
    while (done < count) {
        const ssize_t n = ::pread(fd, out + done, size_t(count - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            host().message(QStringLiteral("Error code %1 encountered reading file\n%2").arg(errno).arg(path));
            ok = false;
            break;
        }
        if (n == 0) {  // end of file before the bytes asked for
            ok = false;
            break;
        }
        done += int(n);
    }
    ::close(fd);
    return ok;
}
