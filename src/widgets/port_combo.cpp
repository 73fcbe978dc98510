/*
 * Lists the ports that can be opened right now and selects one by its shown text.
 */
#include "widgets/port_combo.h"
#include "base/port_list.h"

#include <QComboBox>
#include <algorithm>

void FillPortList(QComboBox* combo)
{
    if (!combo)
        return;
    combo->clear();
    combo->addItem(QStringLiteral("None"), 0);
    const QStringList devices = PortDevicePaths();
    for (int port = kFirstPort; port <= kLastPort; ++port)
        if (DeviceCanOpen(devices.value(port - kFirstPort)))
            combo->addItem(PortName(port), port);
}

void SelectPort(QComboBox* combo, int port)
{
    if (!combo || combo->count() == 0)
        return;
    int index = 0;
    // An unlisted port makes findText return -1, which max turns into 0, the same entry that a
    // number out of range selects.
    if (port >= kFirstPort && port <= kLastPort)
        index = std::max(0, combo->findText(PortName(port)));
    combo->setCurrentIndex(index);
}
