#pragma once
// "2930 ID and TCP/IP": host ID, slave ID and the Ethernet settings of
// MeterInfo, read from or written to the meter directly with Get and Set.
#include "dialogs/meter_identity.h"

#include <QDialog>

class CMeter;
class QLineEdit;
class QPushButton;

class CIdentity : public QDialog {
    Q_OBJECT
public:
    CIdentity(CMeter* meter, QWidget* parent = nullptr);
    bool opened() const { return m_opened; }
    static bool run(CMeter* meter, QWidget* parent);

    void accept() override;

private:
    void showFields(const identity::Fields& f);
    identity::Fields fields() const;
    void get();
    void set();

    CMeter* m_meter = nullptr;
    bool m_opened = false;
    MeterInfo m_info{};

    QLineEdit* m_hostId;
    QLineEdit* m_slaveId;
    QLineEdit* m_ip;
    QLineEdit* m_mask;
    QLineEdit* m_gateway;
    QPushButton* m_get;
    QPushButton* m_set;
    QPushButton* m_plus;
};
