#pragma once
// "Phone": adds a site to the connection book or edits one.
#include <QDialog>

class QLineEdit;
class QPushButton;

class CPhoneDlg : public QDialog {
    Q_OBJECT
public:
    // `entryNumber` is the entry to edit (ignored when adding).
    CPhoneDlg(const QString& settingsFile, bool editExisting, int entryNumber, QWidget* parent = nullptr);

    // The entry that was written (or would be, before OK).
    int entryNumber() const { return m_entryNumber; }
    bool modified() const { return m_modified; }

    void accept() override;

private:
    void markModified();

    QString m_file;
    bool m_modified = false;
    bool m_initialized = false;
    bool m_editExisting;
    int m_entryNumber;
    QLineEdit* m_site;
    QLineEdit* m_phone;
    QPushButton* m_ok;
};
