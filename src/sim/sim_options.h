#pragma once
// The command line of pelion-sim.
//
//   pelion-sim --model MODEL (--tcp ADDR:PORT | --serial DEVICE [--baud N]
//              [--parity none|odd|even]) [--id N] [--state FILE.acd]
//              [--save FILE.acd] [--faults LIST] [--seed N] [--pace] [--key KEY] [-v]
#include "sim/sim3640_log.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace sim {

enum class Parity { None, Odd, Even };

struct SimOptions {
    QString model;
    // exactly one of the two transports
    bool tcp = false;
    QString tcpAddress;         // as given, e.g. 127.0.0.1 or ::1
    quint16 tcpPort = 0;        // 0: the system picks one
    QString serialDevice;
    int baud = 0;               // 0: the model's usual speed
    Parity parity = Parity::None;
    int id = -1;                // meter address; -1: from the state or the default
    QString stateFile;
    QString saveFile;           // written after every change the master makes
    QString faults;
    uint64_t seed = 1;
    bool pace = false;
    QString key;                // privileged key; empty: the firmware's default
    bool verbose = false;
    sim3640::LogSettings log;   // --log-* and --twelve-hour (3640)
};

// Parses the arguments after the program name. nullopt with `error` set for
// bad input; `helpText` receives the usage text when --help was asked for
// (then the result is nullopt and `error` empty).
std::optional<SimOptions> parseSimOptions(const QStringList& args, QString* error, QString* helpText = nullptr);

QString usageText();

}
