#pragma once
// Fault injection of pelion-sim: which requests get a damaged answer.
//
// A fault list is comma-separated rules "KIND", "KIND@N" (the N-th request
// only, counted from 1 over the whole run) or "KIND%P" (each request with
// probability P percent, drawn from a generator seeded by --seed). KIND is
// drop, delay=MS, truncate, badcrc, wrongslave, exception or close. A rule
// "KIND:CMD..." hits only requests of that command (the 3640's command
// number, the Modbus function code), and its @N counts only those: "drop:20@1"
// loses the reply to the first system-parameter write of a 3640. Several
// rules may hit one request; their effects combine.
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace sim {

enum class FaultKind { Drop, Delay, Truncate, BadCheck, WrongSlave, Exception, Close };

struct FaultRule {
    FaultKind kind = FaultKind::Drop;
    int delayMs = 0;        // Delay only
    int64_t nth = 0;        // > 0: only this request
    double percent = 100;   // when nth is 0: chance per request
    int command = -1;       // >= 0: only requests of this command
};

// What to do with the reply to one request.
struct FaultAction {
    bool drop = false;        // the reply is lost (the request was served)
    bool close = false;       // close the connection instead of answering
    bool truncate = false;    // send only the first half of the reply
    bool badCheck = false;    // damage the CRC / checksum
    bool wrongSlave = false;  // answer from another address
    bool exception = false;   // an error reply; the request is not served
    int delayMs = 0;          // extra wait before the reply starts

    bool any() const { return drop || close || truncate || badCheck || wrongSlave || exception || delayMs > 0; }
    QString describe() const;
};

class FaultPlan {
public:
    FaultPlan() : m_rng(1) {}
    // Parses a fault list; nullopt with `error` set when it is malformed.
    static std::optional<FaultPlan> parse(const QString& list, uint64_t seed, QString* error);

    // Counts one more request (of `command`, -1 when unknown) and answers
    // what happens to its reply.
    FaultAction next(int command = -1);
    int64_t requestCount() const { return m_count; }
    const std::vector<FaultRule>& rules() const { return m_rules; }

private:
    std::vector<FaultRule> m_rules;
    std::mt19937_64 m_rng;
    int64_t m_count = 0;
    std::map<int, int64_t> m_commandCounts;
};

}
