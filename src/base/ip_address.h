#pragma once
// Dotted IPv4 text of a 32-bit word whose most significant byte is the first
// octet: how files, printouts, dialogs and links show an address.
#include <QString>
#include <cstdint>

QString ipAddressText(uint32_t address);
