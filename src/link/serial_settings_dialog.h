#pragma once
// "Serial Settings": the PC side's speed and parity for a 2930+ line.
#include <QDialog>

class QButtonGroup;

class CSerialSettings : public QDialog {
    Q_OBJECT
public:
    // Indexes: baud 0 = 9600, 1 = 19200, 2 = 38400; parity 0 none, 1 odd, 2 even.
    CSerialSettings(int baudIndex, int parityIndex, QWidget* parent = nullptr);

    int baudIndex() const;
    int parityIndex() const;

private:
    QButtonGroup* m_baud;
    QButtonGroup* m_parity;
};
