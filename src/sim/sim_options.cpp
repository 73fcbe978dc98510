#include "sim/sim_options.h"

namespace sim {
namespace {

// Both bounds are inclusive, and `out` is written only on success. Callers narrow the result to
// int or quint16, so their `hi` has to fit the smaller type.
bool parseInt(const QString& text, qint64 lo, qint64 hi, qint64* out)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

// "ADDR:PORT", "[v6]:PORT"
bool splitHostPort(const QString& text, QString* host, quint16* port)
{
    // The last colon separates the port, because an IPv6 address contains colons itself.
    // "[::1]:502" splits into "[::1]" and 502, and the brackets are then removed to leave "::1".
    const qsizetype colon = text.lastIndexOf(u':');
    // This refuses both a text without a colon (-1) and one with nothing before it (0), such as
    // ":502".
    if (colon <= 0)
        return false;
    QString h = text.left(colon);
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    qint64 p = 0;
    // An empty host can still occur here, from "[]:502". Port 0 is allowed and leaves the choice
    // to the system. The outputs are assigned only after both parts have passed, so a failure
    // leaves the caller's values alone.
    if (h.isEmpty() || !parseInt(text.mid(colon + 1), 0, 65535, &p))
        return false;
    *host = h;
    *port = quint16(p);
    return true;
}

}

QString usageText()
{
    return QStringLiteral(
        "usage: pelion-sim --model 2930|2930+|3640 (--tcp ADDR:PORT | --serial DEVICE [--baud N] [--parity none|odd|even])\n"
        "                  [--id N] [--state FILE.acd] [--save FILE.acd] [--faults LIST] [--seed N] [--pace]\n"
        "                  [--key KEY] [-v] [--log-file main|temp] [--log-interval S] [--log-records N]\n"
        "                  [--log-n N] [--log-count N] [--twelve-hour]\n"
        "\n"
        "Serves as a meter until killed. The first line on stdout is \"listening on ADDR:PORT\"\n"
        "(the real port when 0 was given) or \"serial DEVICE\".\n"
        "\n"
        "  --model M        meter model\n"
        "  --tcp ADDR:PORT  serve on a TCP port (Modbus TCP for the 2930 family)\n"
        "  --serial DEVICE  serve on a serial device, e.g. one end of a pty pair\n"
        "  --baud N         line speed (default: the model's usual one); pacing uses it\n"
        "  --parity P       none, odd or even (a pty ignores it)\n"
        "  --id N           meter address 1-247 (default: from the state file, else 1)\n"
        "  --state FILE     load the configuration from a binary parameter file\n"
        "  --save FILE      write the configuration to a binary parameter file whenever it changes\n"
        "  --faults LIST    comma-separated KIND, KIND@N (N-th request) or KIND%P (P percent):\n"
        "                   drop, delay=MS, truncate, badcrc, wrongslave, exception, close;\n"
        "                   KIND:CMD@N counts only requests of command (function) CMD\n"
        "  --seed N         seed of the %P faults and of the live values' noise (default 1)\n"
        "  --pace           send at the wire speed of the baud rate (10 bits per byte)\n"
        "  --key KEY        the four-character key of the privileged commands\n"
        "  -v               log every request and every fault on stderr\n") + sim3640::logOptionsUsage();
}

std::optional<SimOptions> parseSimOptions(const QStringList& args, QString* error, QString* helpText)
{
    SimOptions o;
    error->clear();
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString name = args[i];
        QString value;
        bool inlineValue = false;
        if (name.startsWith(QLatin1String("--")) && name.contains(u'=')) {
            value = name.mid(name.indexOf(u'=') + 1);
            name = name.left(name.indexOf(u'='));
            inlineValue = true;
        }
        auto takeValue = [&]() -> bool {
            if (inlineValue)
                return true;
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("%1 needs a value").arg(name);
                return false;
            }
            value = args[++i];
            return true;
        };
        qint64 n = 0;
        if (name == QLatin1String("-h") || name == QLatin1String("--help")) {
            if (helpText)
                *helpText = usageText();
            return std::nullopt;
        } else if (name == QLatin1String("--pace")) {
            o.pace = true;
        } else if (name == QLatin1String("-v") || name == QLatin1String("--verbose")) {
            o.verbose = true;
        } else if (name == QLatin1String("--model")) {
            if (!takeValue()) return std::nullopt;
            o.model = value;
        } else if (name == QLatin1String("--tcp")) {
            if (!takeValue()) return std::nullopt;
            if (!splitHostPort(value, &o.tcpAddress, &o.tcpPort)) {
                *error = QStringLiteral("--tcp wants ADDR:PORT, not \"%1\"").arg(value);
                return std::nullopt;
            }
            o.tcp = true;
        } else if (name == QLatin1String("--serial")) {
            if (!takeValue()) return std::nullopt;
            if (value.isEmpty()) {
                *error = QStringLiteral("--serial needs a device path");
                return std::nullopt;
            }
            o.serialDevice = value;
        } else if (name == QLatin1String("--baud")) {
            if (!takeValue()) return std::nullopt;
            if (!parseInt(value, 50, 4000000, &n)) {
                *error = QStringLiteral("--baud wants a line speed from 50 to 4000000, not \"%1\"").arg(value);
                return std::nullopt;
            }
            o.baud = int(n);
        } else if (name == QLatin1String("--parity")) {
            if (!takeValue()) return std::nullopt;
            if (value == QLatin1String("none")) o.parity = Parity::None;
            else if (value == QLatin1String("odd")) o.parity = Parity::Odd;
            else if (value == QLatin1String("even")) o.parity = Parity::Even;
            else {
                *error = QStringLiteral("--parity wants none, odd or even, not \"%1\"").arg(value);
                return std::nullopt;
            }
        } else if (name == QLatin1String("--id")) {
            if (!takeValue()) return std::nullopt;
            if (!parseInt(value, 1, 247, &n)) {
                *error = QStringLiteral("--id wants a meter address from 1 to 247, not \"%1\"").arg(value);
                return std::nullopt;
            }
            o.id = int(n);
        } else if (name == QLatin1String("--state")) {
            if (!takeValue()) return std::nullopt;
            o.stateFile = value;
        } else if (name == QLatin1String("--save")) {
            if (!takeValue()) return std::nullopt;
            if (value.isEmpty()) {
                *error = QStringLiteral("--save needs a file path");
                return std::nullopt;
            }
            o.saveFile = value;
        } else if (name == QLatin1String("--faults")) {
            if (!takeValue()) return std::nullopt;
            o.faults = value;
        } else if (name == QLatin1String("--seed")) {
            if (!takeValue()) return std::nullopt;
            bool ok = false;
            o.seed = value.toULongLong(&ok);
            if (!ok) {
                *error = QStringLiteral("--seed wants a non-negative integer, not \"%1\"").arg(value);
                return std::nullopt;
            }
        } else if (sim3640::isLogOption(name)) {
            if (sim3640::logOptionTakesValue(name) && !takeValue())
                return std::nullopt;
            if (!sim3640::setLogOption(name, value, o.log, error))
                return std::nullopt;
        } else if (name == QLatin1String("--key")) {
            if (!takeValue()) return std::nullopt;
            o.key = value;
        } else {
            *error = QStringLiteral("unknown argument \"%1\"").arg(args[i]);
            return std::nullopt;
        }
    }
    if (o.model.isEmpty()) {
        *error = QStringLiteral("--model is required");
        return std::nullopt;
    }
    if (o.tcp == !o.serialDevice.isEmpty()) {
        *error = QStringLiteral("give exactly one of --tcp ADDR:PORT and --serial DEVICE");
        return std::nullopt;
    }
    return o;
}

}
