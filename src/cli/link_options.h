#pragma once
// The link options every meter verb of `pelion` shares, and the session that
// turns them into a connected meter: the console host answers the meter's
// connection request with what the command line gave.
//
//   --model 2930|2930+|3640
//   --tcp HOST[:PORT]            port 502 (2930 family) or 10001 (3640)
//   --serial DEVICE [--baud N] [--parity none|odd|even] [--rs485]
//   --modem DEVICE --phone NUMBER
//   --id N                       meter address, 1-247 (default 1)
//   --traffic-log                log the traffic to iplog.txt
#include "params/records.h"
#include "platform/host.h"

#include <QString>
#include <QStringList>
#include <memory>

class CCommCenter;
class CMeter;

struct LinkOptions {
    ModelCode model = ModelCode::M2930;
    ConnectionChoice choice;     // the answer to the meter's connection request
    QString device;              // serial or modem device path
    bool trafficLog = false;
};

// The synopsis of the link options, for the verbs' usage lines.
QString linkUsage();

// Takes the link options out of `args`. False with `error` set when they
// are missing, contradict each other or hold a bad value.
bool takeLinkOptions(QStringList& args, LinkOptions& options, QString& error);

class MeterSession {
public:
    explicit MeterSession(const LinkOptions& options);
    ~MeterSession();
    MeterSession(const MeterSession&) = delete;
    MeterSession& operator=(const MeterSession&) = delete;

    CMeter& meter() { return *m_meter; }
    // Connects (the meter shows its own messages). False when it could not.
    bool connect();

private:
    LinkOptions m_options;
    std::unique_ptr<CCommCenter> m_center;
    std::unique_ptr<CMeter> m_meter;
};
