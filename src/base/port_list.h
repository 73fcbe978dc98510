#pragma once
// Serial port numbers 1..16, shown as "COM<n>", and the devices they stand for.
//
// Port n is, in this order of precedence:
//   1. the environment variable PELION_COM<n> (a device path),
//   2. the key "COM<n>" of the group "Ports" in the application's settings
//      file (AppSettingsPath()),
//   3. the n-th serial device the system lists (sorted by device path).
// So a USB adapter or a pseudo-terminal can be given any port number.
#include <QString>
#include <QStringList>

constexpr int kFirstPort = 1;
constexpr int kLastPort = 16;

// "COM<n>".
QString PortName(int port);
// The device path of a port; empty when the port number stands for nothing.
QString PortDevicePath(int port);
// The device paths of ports 1..16 (index 0 is port 1), asking the system once.
QStringList PortDevicePaths();
// The port number of "COM<n>" (case ignored), or 0.
int PortNumberOfName(const QString& name);
// True when the port's device can be opened for reading and writing now
// (it is opened and closed at once).
bool PortCanOpen(int port);
bool DeviceCanOpen(const QString& devicePath);
