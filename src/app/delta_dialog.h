#pragma once
// "Parameter Comparison": every parameter in which a binary parameter file
// differs from the connected meter, file on the left, meter on the right.
#include <QDialog>
#include <memory>

class CMeter;
class CCommCenter;
class QLabel;
class QListWidget;

class CDelta : public QDialog {
    Q_OBJECT
public:
    CDelta(CMeter& meter, CCommCenter* commCenter, const QString& startFolder, QWidget* parent = nullptr);
    ~CDelta() override;

    // Asks for the file and fills the lists; false when the dialog should
    // close at once (no file, unreadable file, no parameters from the meter).
    bool runComparison();
    int exec() override;

    QListWidget* localList() const { return m_local; }
    QListWidget* meterList() const { return m_meterList; }

private:
    CMeter& m_meter;
    std::unique_ptr<CMeter> m_fileMeter;
    QString m_startFolder;
    QLabel* m_localCaption;
    QListWidget* m_local;
    QListWidget* m_meterList;
    bool m_ran = false;
};
