#pragma once
// "Parameter Comparison": every parameter in which a parameter file (.acd or
// .cfg) differs from the connected meter, file on the left, meter on the
// right; or in which two parameter files differ, the first on the left.
#include "params/parameter_set.h"

#include <QDialog>
#include <memory>

class CMeter;
class CCommCenter;
class QLabel;
class QListWidget;
class QPushButton;
struct ParamDifference;

class CDelta : public QDialog {
    Q_OBJECT
public:
    // A file against the meter.
    CDelta(CMeter& meter, CCommCenter* commCenter, const QString& startFolder, QWidget* parent = nullptr);
    // Two files; a .cfg is read as `model` unless the other file is an .acd,
    // whose model it then takes.
    CDelta(ModelCode model, const QString& startFolder, QWidget* parent = nullptr);
    ~CDelta() override;

    // Asks for the file(s) and fills the lists; false when the dialog should
    // close at once (no file, unreadable file, no parameters from the meter).
    bool runComparison();
    int exec() override;

    QListWidget* localList() const { return m_local; }
    QListWidget* meterList() const { return m_meterList; }

    // What the file dialogs offer.
    static const char* const kFileFilter;

private:
    void buildControls();
    bool compareWithMeter();
    bool compareFiles();
    void fillLists(const QList<ParamDifference>& diffs);

    CMeter* m_meter = nullptr;   // null when two files are compared
    ModelCode m_model = ModelCode::M2930;
    std::unique_ptr<CMeter> m_fileMeter;
    QString m_startFolder;
    QLabel* m_localCaption = nullptr;
    QLabel* m_meterCaption = nullptr;
    QListWidget* m_local = nullptr;
    QListWidget* m_meterList = nullptr;
    QPushButton* m_transmit = nullptr;
    bool m_ran = false;
};
