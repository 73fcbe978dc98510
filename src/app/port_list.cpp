#include "app/port_list.h"
#include "app/file_utils.h"
#include "app/inistore.h"

#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <algorithm>

namespace {
QString systemDevice(int port)
{
    QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    std::sort(ports.begin(), ports.end(), [](const QSerialPortInfo& a, const QSerialPortInfo& b) {
        return a.systemLocation() < b.systemLocation();
    });
    const qsizetype index = port - kFirstPort;
    return index < ports.size() ? ports[index].systemLocation() : QString();
}
}

QString PortName(int port) { return QStringLiteral("COM%1").arg(port); }

QString PortDevicePath(int port)
{
    if (port < kFirstPort || port > kLastPort)
        return {};
    const QString env = qEnvironmentVariable(qPrintable(QStringLiteral("PELION_COM%1").arg(port)));
    if (!env.isEmpty())
        return env;
    const QString configured = GetString(QStringLiteral("Ports"), PortName(port), QString(), AppSettingsPath());
    if (!configured.isEmpty())
        return configured;
    return systemDevice(port);
}

int PortNumberOfName(const QString& name)
{
    // The pattern admits any one or two digits, so the range is checked afterwards: "com7" gives
    // 7, while "COM17" matches but gives 0.
    static const QRegularExpression form(QStringLiteral("^COM([0-9]{1,2})$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(name.trimmed());
    if (!m.hasMatch())
        return 0;
    const int port = m.captured(1).toInt();
    return port >= kFirstPort && port <= kLastPort ? port : 0;
}

bool PortCanOpen(int port)
{
    const QString device = PortDevicePath(port);
    if (device.isEmpty())
        return false;
    QSerialPort serial;
    serial.setPortName(device);
    if (!serial.open(QIODevice::ReadWrite))
        return false;
    serial.close();
    return true;
}
