// Translating a year of a 2930 binary log (525,600 records at one a minute)
// into a data set with 2 sections and 10 paths, against one sequential read
// of the input plus one buffered write of the output bytes; and the peak
// memory of the translation for a quarter of the log and for all of it.
//
//   translate_bench [RECORDS] [FOLDER]     (default 525600, a temporary folder)
//
// Both files are in the page cache when measured (the input was just
// written, the output is written fresh), so the figures compare CPU and
// page-cache work, not the disk; each phase starts after a sync.
#include "base/file_utils.h"
#include "datalog/bin_record.h"
#include "datalog/bin_translation.h"
#include "datalog/logger_settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Peak resident memory of this process since the last reset, in kB.
long peakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void writeBin(const QString& path, int64_t records)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    QByteArray chunk;
    chunk.reserve(1000 * BinRecordBytes);
    for (int64_t r = 0; r < records; ++r) {
        const QDateTime t = start.addSecs(60 * r);
        char rec[BinRecordBytes] = {};
        qToLittleEndian(uint32_t(t.date().year() - 2000) | uint32_t(t.date().month()) << 16 |
                            uint32_t(t.date().day()) << 24,
                        rec);
        qToLittleEndian(uint32_t(t.time().hour()) << 8 | uint32_t(t.time().minute()) << 16, rec + 4);
        LiveData d{};
        for (int s = 0; s < 5; ++s) {
            d.SectionFlow[s] = float(120.0 + 10 * std::sin(r * 1e-3 + s));
            d.SectionVolumeTotal[s] = float(1e6 + r * 2.0);
            d.SectionTemperature[s] = float(12.0 + std::sin(r * 1e-4));
            d.SectionLevel[s] = float(2.5 + 0.1 * std::sin(r * 2e-3));
            d.SectionStatus[s] = 1;
        }
        d.TotalFlow = 240.0f;
        d.TotalVolume = float(2e6 + r * 4.0);
        for (int p = 0; p < 10; ++p) {
            d.PathVelocity[p] = float(1.8 + 0.2 * std::sin(r * 1e-3 + p));
            d.PathVSound[p] = float(1480.0 + p);
            d.PathGainDb[p] = float(40.0 + p * 0.5);
            d.PathSnr[p] = float(25.0 + p * 0.25);
            d.PathStatus[p] = 1;
        }
        for (int c = 0; c < 8; ++c)
            d.LevelValue[c] = float(2.5 + c * 0.01);
        std::memcpy(rec + 8, &d, LiveData::k2930Bytes);
        chunk.append(rec, BinRecordBytes);
        if (chunk.size() >= 1000 * BinRecordBytes) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
}

int64_t folderBytes(const QString& folder)
{
    int64_t total = 0;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

struct Run {
    int64_t records = 0, inBytes = 0, outBytes = 0;
    double translateS = 0, readS = 0, writeS = 0;
    long peakKb = 0, baseKb = 0;
};

Run runOnce(const QString& root, int64_t records)
{
    Run run;
    run.records = records;
    const QString bin = root + QStringLiteral("/log-%1.bin").arg(records);
    writeBin(bin, records);
    run.inBytes = QFileInfo(bin).size();

    CBinTranslation::Choice choice;
    choice.logStatus = true;
    choice.channels = 0x3 | 0x3FF << kPathShift2930;
    choice.variables = 0x7F | 1 << logvar::PathSoundVelocity | 1 << logvar::GainDb | 1 << logvar::SignalToNoise |
                       1 << logvar::LevelInput;
    CBinTranslation t;
    t.chooseInput(bin);
    const QString dest = root + QStringLiteral("/Data/set-%1").arg(records);
    t.setDestination(dest);
    // Each timed phase starts with nothing waiting to be written back, so
    // none pays for the one before it.
    ::sync();
    resetPeak();
    run.baseKb = peakKb();
    auto start = Clock::now();
    t.translate(choice);
    run.translateS = since(start);
    run.peakKb = peakKb();
    run.outBytes = folderBytes(dest);

    // One sequential read of the input.
    ::sync();
    start = Clock::now();
    {
        FILE* f = std::fopen(QFile::encodeName(bin).constData(), "rb");
        std::vector<char> buf(1 << 20);
        while (std::fread(buf.data(), 1, buf.size(), f) > 0) {
        }
        std::fclose(f);
    }
    run.readS = since(start);
    // One buffered write of the output bytes.
    const QString plain = root + QStringLiteral("/plain-%1.csv").arg(records);
    ::sync();
    start = Clock::now();
    {
        FILE* f = std::fopen(QFile::encodeName(plain).constData(), "wb");
        std::vector<char> buf(1 << 20, 'x');
        for (int64_t left = run.outBytes; left > 0;) {
            const size_t n = size_t(std::min<int64_t>(left, int64_t(buf.size())));
            std::fwrite(buf.data(), 1, n, f);
            left -= int64_t(n);
        }
        std::fclose(f);
    }
    run.writeS = since(start);
    QFile::remove(plain);
    QFile::remove(bin);
    QDir(dest).removeRecursively();
    return run;
}

void print(const Run& r)
{
    std::printf("records %lld: input %.1f MB, output %.1f MB\n", (long long)r.records, r.inBytes / 1e6, r.outBytes / 1e6);
    std::printf("  translate %.3f s, read %.3f s + write %.3f s = %.3f s, ratio %.2f\n", r.translateS, r.readS,
                r.writeS, r.readS + r.writeS, r.translateS / (r.readS + r.writeS));
    std::printf("  peak resident %ld kB (at the start %ld kB, growth %ld kB)\n", r.peakKb, r.baseKb, r.peakKb - r.baseKb);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int64_t records = argc > 1 ? std::atoll(argv[1]) : 525600;
    QTemporaryDir tmp;
    const QString root = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    setStartFolder(root);
    QDir().mkpath(root + QStringLiteral("/Data"));
    const Run quarter = runOnce(root, records / 4);
    const Run whole = runOnce(root, records);
    print(quarter);
    print(whole);
    std::printf("peak growth, whole / quarter: %.2f\n",
                double(whole.peakKb - whole.baseKb) / double(std::max<long>(1, quarter.peakKb - quarter.baseKb)));
    return 0;
}
