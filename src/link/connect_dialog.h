#pragma once
// "Connection Dialog": how a meter's Connect reaches the meter (RS-232,
// RS-485 or TCP/IP, direct or by modem), with the book of modem sites.
#include "platform/host.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CConnect : public QDialog {
    Q_OBJECT
public:
    // `choice` carries what the meter gives (model, port, meter id, address,
    // server port); `settingsFile` holds the connection book.
    CConnect(const ConnectionChoice& choice, const QString& settingsFile, QWidget* parent = nullptr);

    // The operator's choice; meaningful after the dialog was accepted.
    const ConnectionChoice& choice() const { return m_choice; }

    void accept() override;

    // Shows the dialog modally over `parent` with the application's settings
    // file; the Qt host's connection request.
    static bool run(ConnectionChoice& choice, QWidget* parent);

    // Meter ids a line can address.
    static constexpr int kMinMeterId = 1;
    static constexpr int kMaxMeterId = 247;
    // The settings group of a family's last accepted entries.
    static QString memoryGroup(int32_t modelCode);

private:
    enum Protocol { Rs232 = 0, Rs485 = 1, TcpIp = 2 };

    // Reads the family's last entries into the choice; false when there are none.
    bool recall();
    void remember(const ConnectionChoice& choice) const;
    struct Recalled {
        int protocol = Rs232;
        bool modem = false;
    } m_recalled;

    void fillBook(int selectEntry);
    int selectedEntry() const;
    void setProtocol(int protocol);
    void setConnectionType(int type);
    void bookSelected(int index);
    void addEntry();
    void editEntry();
    void deleteEntry();
    void serialSettings();
    void updateControls();
    // Moves the number field's text into the value it stands for, or back.
    void storeNumberField();
    void loadNumberField();
    bool numberFieldShowsPort() const { return m_protocol == TcpIp; }
    bool numberFieldShown() const;

    QString m_file;
    ConnectionChoice m_choice;
    bool m_initialized = false;
    bool m_rs485 = false;
    int m_bookIndex = 0;
    int m_protocol = Rs232;
    int m_connectionType = 0;
    bool m_fieldHoldsPort = false;

    QButtonGroup* m_protocolGroup;
    QButtonGroup* m_typeGroup;
    QRadioButton* m_rs232;
    QRadioButton* m_rs485Button;
    QRadioButton* m_tcpip;
    QRadioButton* m_direct;
    QRadioButton* m_modem;
    QRadioButton* m_site;
    QLabel* m_portLabel;
    QComboBox* m_portList;
    QLineEdit* m_ipAddress;
    QLabel* m_numberLabel;
    QLineEdit* m_number;
    QLabel* m_connectToLabel;
    QComboBox* m_book;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_serial;
    QPushButton* m_help;
    QPushButton* m_connect;
    QPushButton* m_cancel;
};
