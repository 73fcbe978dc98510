/*
 * Turns port numbers into device paths and port names into numbers. configuredDevice is asked
 * first and the sorted system list fills the gaps; DeviceCanOpen then tries the resulting path.
 * Devices and settings are looked up anew on each call, so a changed setting or a newly plugged
 * adapter counts from the next call on.
 */
#include "base/port_list.h"
#include "base/file_utils.h"
#include "base/inistore.h"

#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <algorithm>

namespace {
QStringList systemDevices()
{
    QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    // Paths compare as text, so a name ending in 10 comes before one ending in 2, and a new device
    // that sorts earlier moves the later ones up one number.
    std::sort(ports.begin(), ports.end(), [](const QSerialPortInfo& a, const QSerialPortInfo& b) {
        return a.systemLocation() < b.systemLocation();
    });
    QStringList paths;
    for (const QSerialPortInfo& p : ports)
        paths.append(p.systemLocation());
    return paths;
}

// The environment's or the settings' device for a port; empty when neither maps it.
QString configuredDevice(int port)
{
    const QString env = qEnvironmentVariable(qPrintable(QStringLiteral("PELION_COM%1").arg(port)));
    if (!env.isEmpty())
        return env;
    return GetString(QStringLiteral("Ports"), PortName(port), QString(), AppSettingsPath());
}
}

QString PortName(int port) { return QStringLiteral("COM%1").arg(port); }

QString PortDevicePath(int port)
{
    if (port < kFirstPort || port > kLastPort)
        return {};
    const QString configured = configuredDevice(port);
    if (!configured.isEmpty())
        return configured;
    // value() gives an empty string past the end of the list. Configured ports do not shift the
    // others: port 3 is index 2 whatever ports 1 and 2 are mapped to.
    return systemDevices().value(port - kFirstPort);
}

QStringList PortDevicePaths()
{
    const QStringList system = systemDevices();
    QStringList paths;
    for (int port = kFirstPort; port <= kLastPort; ++port) {
        const QString configured = configuredDevice(port);
        paths.append(configured.isEmpty() ? system.value(port - kFirstPort) : configured);
    }
    return paths;
}

int PortNumberOfName(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^COM([0-9]{1,2})$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(name.trimmed());
    if (!m.hasMatch())
        return 0;
    const int port = m.captured(1).toInt();
    // Two digits allow 0 to 99, so "COM17" fits the form yet gives 0 here.
    return port >= kFirstPort && port <= kLastPort ? port : 0;
}

bool PortCanOpen(int port) { return DeviceCanOpen(PortDevicePath(port)); }

bool DeviceCanOpen(const QString& devicePath)
{
    if (devicePath.isEmpty())
        return false;
    QSerialPort serial;
    serial.setPortName(devicePath);
    if (!serial.open(QIODevice::ReadWrite))
        return false;
    serial.close();
    return true;
}
