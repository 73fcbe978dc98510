/*
 * Turns the link options of a command line into a connection choice, and that choice into a meter
 * session. takeLinkOptions() removes every link option first and only then checks them against
 * each other and against the model. MeterSession owns the comm center and the meter that works
 * through it; connect() stores the choice as the console host's answer before the meter asks for
 * it. The destructor undoes this in order: resume, disconnect, destroy the meter, clear the
 * answer.
 */
#include "cli/link_options.h"

#include "link/connection_book.h"

#include "cli/cli_common.h"
#include "link/comm_center.h"
#include "link/link_types.h"
#include "meter/c2930mb.h"
#include "meter/meter_models.h"
#include "params/param_file.h"

#include <QHostAddress>
#include <QHostInfo>

namespace {

// IPv4 of a dotted address or a host name.
bool resolveIpv4(const QString& host, uint32_t& address)
{
    QHostAddress a;
    if (a.setAddress(host)) {
        bool ok = false;
        address = a.toIPv4Address(&ok);
        return ok;
    }
    // This lookup blocks until the resolver answers. A failed lookup has no addresses, so the loop
    // finds nothing and the result is false.
    const QHostInfo info = QHostInfo::fromName(host);
    for (const QHostAddress& candidate : info.addresses()) {
        bool ok = false;
        const uint32_t v4 = candidate.toIPv4Address(&ok);
        if (ok) {
            address = v4;
            return true;
        }
    }
    return false;
}

}  // namespace

QString linkUsage()
{
    return QStringLiteral("--model 2930|2930+|3640 (--tcp HOST[:PORT] | --serial DEVICE [--baud N] "
                          "[--parity none|odd|even] [--rs485] | --modem DEVICE --phone NUMBER) "
                          "[--id N] [--traffic-log]");
}

bool takeLinkOptions(QStringList& args, LinkOptions& options, QString& error)
{
    // All options are taken before any check, so none is left in args to be mistaken for a verb's
    // own argument.
    const auto model = takeOption(args, QStringLiteral("--model"), error);
    const auto tcp = takeOption(args, QStringLiteral("--tcp"), error);
    const auto serial = takeOption(args, QStringLiteral("--serial"), error);
    const auto modem = takeOption(args, QStringLiteral("--modem"), error);
    const auto phone = takeOption(args, QStringLiteral("--phone"), error);
    const auto baud = takeOption(args, QStringLiteral("--baud"), error);
    const auto parity = takeOption(args, QStringLiteral("--parity"), error);
    const auto id = takeOption(args, QStringLiteral("--id"), error);
    const bool rs485 = takeFlag(args, QStringLiteral("--rs485"));
    options.trafficLog = takeFlag(args, QStringLiteral("--traffic-log"));
    // `error` must be empty on entry, since any text in it counts as a failed option. When several
    // values are missing, the last one found is reported.
    if (!error.isEmpty())
        return false;

    if (!model) {
        error = QStringLiteral("--model is required");
        return false;
    }
    const auto parsed = parseModelName(*model);
    if (!parsed) {
        error = QStringLiteral("unknown model '%1' (use 2930, 2930+ or 3640)").arg(*model);
        return false;
    }
    options.model = *parsed;
    const bool isPlus = options.model == ModelCode::M2930Plus;
    // Counts options that were given, even with an empty value: "--tcp=" passes here and is
    // refused later for its empty host.
    if (int(bool(tcp)) + int(bool(serial)) + int(bool(modem)) != 1) {
        error = QStringLiteral("give exactly one of --tcp, --serial and --modem");
        return false;
    }

    // Filled in step by step, so after a false return `options` may hold part of a choice and must
    // not be used.
    ConnectionChoice& c = options.choice;
    c.modelCode = int32_t(options.model);
    c.portNumber = 1;
    c.meterId = 1;
    if (id) {
        const auto v = parseInteger(*id, 1, 247);
        if (!v) {
            error = QStringLiteral("--id must be a meter address from 1 to 247");
            return false;
        }
        c.meterId = int32_t(*v);
    }

    if (tcp) {
        if (baud || parity || rs485 || phone) {
            error = QStringLiteral("--baud, --parity, --rs485 and --phone do not apply to --tcp");
            return false;
        }
        QString hostText = *tcp;
        int port = meterModel(options.model).tcpPort;
        // The part after the last colon is the port: "meter1:10001" gives host "meter1" and port
        // 10001. Without a colon the model's default port stays. "meter1:" is an error, as an
        // empty port is no number.
        const qsizetype colon = hostText.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            const auto p = parseInteger(hostText.mid(colon + 1), 1, 65535);
            if (!p) {
                error = QStringLiteral("bad TCP port in '%1'").arg(*tcp);
                return false;
            }
            port = int(*p);
            hostText.truncate(colon);
        }
        uint32_t address = 0;
        if (hostText.isEmpty() || !resolveIpv4(hostText, address)) {
            error = QStringLiteral("'%1' is not an IPv4 address or a known host name").arg(hostText);
            return false;
        }
        c.protocol = LinkTcpIp;
        c.ipAddress = address;
        c.serverPort = port;
        return true;
    }

    // TCP has returned by now and exactly one option was given, so without --serial there must be
    // a --modem to dereference.
    options.device = serial ? *serial : *modem;
    if (options.device.isEmpty()) {
        error = QStringLiteral("the device path is empty");
        return false;
    }
    c.protocol = rs485 ? LinkRs485 : LinkRs232;
    // Compared with M2930 itself, so the 2930+ is refused too.
    if (rs485 && options.model != ModelCode::M2930) {
        error = QStringLiteral("--rs485 is offered for the 2930 only");
        return false;
    }
    if (modem) {
        // The number becomes part of the dial command: dial characters only.
        if (!phone || !IsDialablePhone(*phone)) {
            error = QStringLiteral("--modem needs --phone NUMBER (digits, blanks and * # , + P T W)");
            return false;
        }
        c.modem = true;
        c.phone = *phone;
    } else if (phone) {
        error = QStringLiteral("--phone needs --modem");
        return false;
    }

    // The meter family fixes its serial settings; only the 2930+ lets the
    // operator choose.
    if (baud) {
        const auto b = parseInteger(*baud, 1, 10000000);
        const int fixed = meterModel(options.model).serialBaud;
        // The choice holds an index, not a rate: 9600 gives 0, 19200 gives 1 and 38400 gives 2.
        // Text that is no number leaves b empty and ends in the error branch.
        if (isPlus && b && (*b == 9600 || *b == 19200 || *b == 38400)) {
            // Other models accept --baud only when it repeats their fixed rate, and then use index
            // 0.
            c.baudIndex = *b == 9600 ? 0 : *b == 19200 ? 1 : 2;
        } else if (!isPlus && b && *b == fixed) {
            c.baudIndex = 0;
        } else {
            error = isPlus ? QStringLiteral("the 2930+ talks at 9600, 19200 or 38400 baud")
                           : QStringLiteral("the %1 talks at %2 baud").arg(*model).arg(fixed);
            return false;
        }
    }
    if (parity) {
        const QString p = parity->toLower();
        // Case does not matter: "Even" gives 2. Other models accept only "none", index 0.
        const int index = p == QLatin1String("none") ? 0 : p == QLatin1String("odd") ? 1 : p == QLatin1String("even") ? 2 : -1;
        if (index < 0) {
            error = QStringLiteral("--parity must be none, odd or even");
            return false;
        }
        if (!isPlus && index != 0) {
            error = QStringLiteral("the %1 talks without parity").arg(*model);
            return false;
        }
        c.parityIndex = index;
    }
    return true;
}

// The options are copied, so the caller's may go away. m_center must stay declared before m_meter:
// members are built in that order, and CreateMeter() needs the finished center.
MeterSession::MeterSession(const LinkOptions& options)
    : m_options(options), m_center(std::make_unique<CCommCenter>()), m_meter(CreateMeter(options.model, m_center.get()))
{
}

MeterSession::~MeterSession()
{
    if (m_meter) {
        // A 3640 stays stopped after a transfer until told to resume; leave no
        // meter stopped, whatever the verb did (the 2930 family ignores this).
        if (m_meter->IsConnected())
            m_meter->ResumeMeter();
        // Comes after the resume, which still needs the link.
        m_meter->Disconnect();
    }
    // The meter goes before m_center, whose pointer it was given; the center itself is destroyed
    // after this body.
    m_meter.reset();
    // Cleared so that a later connection request is not answered with this session's choice.
    consoleHost().clearConnectionAnswer();
}

bool MeterSession::connect()
{
    // Device path, log switches and answer must all be set before Connect(), which uses them. For
    // a 3640 the cast below gives null and the parameter set is left alone.
    m_center->m_devicePath = m_options.device;
    m_center->m_logTraffic = m_options.trafficLog;
    // The 2930 family takes its traffic-log switch from the parameter set.
    if (auto* m2930 = dynamic_cast<C2930MB*>(m_meter.get()))
        m2930->params().setLinkLogFlag(m_options.trafficLog);
    consoleHost().setConnectionAnswer(m_options.choice);
    if (m_meter->Connect())
        return true;
    printErr(QStringLiteral("pelion: unable to connect to the meter"));
    return false;
}
