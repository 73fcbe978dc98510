#pragma once
// One family's parameter memory, held in the arrangement the meter and the
// binary parameter file use, and read or written one record at a time.
//
//   3640:  the image is field-major per group (every PipeArea, then every
//          BottomFrict, ...), exactly the items the 3640 block protocol moves:
//            words   0..45   MeterInfo
//                   46..58   SystemParams (RepRate stored as a float)
//                   59..202  sections item (144 words)
//                  203..292  paths item (90 words; Length, Angle, ... order)
//                  293..356  outputs item (64)   357..376 levels item (20)
//                  377..456  relays item (80)    457..478 DatalogParams
//                  479..488  last clock reading (10 words)
//   2930:  the image is whole records in order: System, 5 sections, 10 paths,
//          8 outputs, 8 levels, 16 relays, MeterInfo (513 words). PlusParams
//          live beside the image (the binary file does not carry them).
//
// get/put copy one record in the record layout of records.h. They fail
// (false, nothing changed) for a wrong size, an index out of range or a
// record the family lacks. For the groups of several records, index ==
// count together with a buffer of count records moves the whole group in
// the family's own arrangement (field-major for the 3640, records for the
// 2930) - what ReceiveAll/SendAll of the 3640 move as one item.
//
// A 3640 set starts "waiting for defaults": the first access applies them.
#include "params/records.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

class ParameterSet {
public:
    explicit ParameterSet(Family family);
    static ParameterSet forModel(ModelCode code) { return ParameterSet(familyOf(code)); }

    Family family() const { return m_family; }
    FamilyCounts counts() const { return countsOf(m_family); }
    int count(RecordKind kind) const { return recordCount(m_family, kind); }

    // Byte-level access; see the header comment for the rules.
    bool get(RecordKind kind, int index, std::span<std::byte> out) const;
    bool put(RecordKind kind, int index, std::span<const std::byte> in);

    // Typed access, the usual way in.
    template <class R>
    bool get(int index, R& out) const
    {
        static_assert(IsParamRecord<R>);
        return get(kindOf<R>(), index, std::as_writable_bytes(std::span(&out, 1)));
    }
    template <class R>
    bool put(int index, const R& in)
    {
        static_assert(IsParamRecord<R>);
        return put(kindOf<R>(), index, std::as_bytes(std::span(&in, 1)));
    }
    // A copy of a record; a zeroed record when the index is out of range.
    template <class R>
    R record(int index = 0) const
    {
        R r;
        std::memset(&r, 0, sizeof r);
        get(index, r);
        return r;
    }

    SystemParams system() const { return record<SystemParams>(); }
    MeterInfo info() const { return record<MeterInfo>(); }
    void setSystem(const SystemParams& s) { put(0, s); }
    void setInfo(const MeterInfo& m) { put(0, m); }

    // RepRate as the family stores it: the 3640 keeps a float (its files and
    // items carry the float), the 2930 an integer (truncated on the way in).
    float storedRepRate() const;
    void setStoredRepRate(float value);

    // The family's initial values.
    void applyDefaults();
    // Mark the set as waiting for defaults (a fresh 3640 meter object).
    void markDefaultsPending() { m_defaultsPending = true; }
    bool defaultsPending() const { return m_defaultsPending; }

    // Word offset of a group in the family's image (-1: not in the image);
    // for the 3640 these are also the places of the meter's items.
    static int groupBase(Family family, RecordKind kind);

    // The binary file's byte image (1956 bytes for the 3640, 2052 for the 2930).
    static int imageSize(Family family);
    int imageSize() const { return imageSize(m_family); }
    std::span<const std::byte> image() const;
    // Replaces the whole image; false (nothing changed) unless `bytes` has
    // exactly imageSize() bytes.
    bool setImage(std::span<const std::byte> bytes);

    // 3640: the meter's last clock reading carried in the image.
    std::array<int32_t, 10> clockWords() const;
    void setClockWords(const std::array<int32_t, 10>& words);

    // 2930: the traffic-log flag a text parameter file may set ("Log" key).
    bool linkLogFlag() const { return m_linkLogFlag; }
    void setLinkLogFlag(bool on) { m_linkLogFlag = on; }

    bool operator==(const ParameterSet& other) const;

private:
    void ensureDefaults() const;
    int groupBase(RecordKind kind) const { return groupBase(m_family, kind); }
    int wordAddress(RecordKind kind, int index, int word) const;

    Family m_family;
    // Lazily filled on first access (3640), hence mutable.
    mutable std::vector<uint32_t> m_words;
    mutable PlusParams m_plus{};
    mutable bool m_defaultsPending = false;
    bool m_linkLogFlag = false;
};

// Recomputes the summary words of MeterInfo (clock and output codes, section
// count, Manning flags, the -1 markers, InfoValid); the 2930 also turns a
// SysClock given in Hz into MHz.
void DeriveMeterInfo(ParameterSet& set);

// The identifier as text: the FlowMeterID words up to the first 0 (3640);
// always empty for the 2930 family.
QString FlowMeterIdText(const ParameterSet& set);
// Clears the 11 words and stores at most 10 characters (3640); the 2930
// family stores nothing.
void SetFlowMeterIdText(ParameterSet& set, const QString& text);

// The largest MaxVelocity, MaxVelocityChange and MaxBadMeasures among the
// paths of a section's PathEnable (0 each for a section without paths).
struct SectionSummary {
    float maxVelocity = 0.0f;
    float maxVelocityChange = 0.0f;
    int32_t maxBadMeasures = 0;
};
SectionSummary SummarizeSection(const ParameterSet& set, int sectionIndex);

// OR of every section's PathEnable / LevelEnable.
int32_t AllPathEnable(const ParameterSet& set);
int32_t AllLevelEnable(const ParameterSet& set);

// SysClock in hertz. The meters keep it in MHz (10.0), files may give hertz
// (10000000); a value below 1000 is taken as MHz. 0, a negative or a
// non-finite value stands for the usual 10 MHz.
double SysClockHz(float sysClock);
