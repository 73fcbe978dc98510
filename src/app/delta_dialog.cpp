#include "app/delta_dialog.h"
#include "widgets/help_key.h"
#include "base/file_utils.h"
#include "app/meter_snapshot.h"
#include "meter/meter.h"
#include "meter/meter_models.h"
#include "params/param_compare.h"
#include "platform/host.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

CDelta::CDelta(CMeter& meter, CCommCenter* commCenter, const QString& startFolder, QWidget* parent)
    : QDialog(parent), m_meter(meter), m_startFolder(startFolder)
{
    setWindowTitle(QStringLiteral("Parameter Comparison"));
    setObjectName(QStringLiteral("DeltaDialog"));
    // The file is read into a meter object of the family; it never connects.
    m_fileMeter = CreateMeter(meter.isModel(ModelCode::M3640) ? ModelCode::M3640 : ModelCode::M2930, commCenter);

    m_localCaption = new QLabel(QStringLiteral("Local"), this);
    m_localCaption->setObjectName(QStringLiteral("localCaption"));
    auto* meterCaption = new QLabel(QStringLiteral("Meter"), this);
    m_local = new QListWidget(this);
    m_local->setObjectName(QStringLiteral("localList"));
    m_meterList = new QListWidget(this);
    m_meterList->setObjectName(QStringLiteral("meterList"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto* help = new QPushButton(QStringLiteral("?"), this);
    help->setObjectName(QStringLiteral("helpButton"));
    auto* transmit = new QPushButton(QStringLiteral("Transmit Parameters to Meter"), this);
    transmit->setObjectName(QStringLiteral("transmitButton"));
    transmit->setEnabled(false);  // no action behind it
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [] { host().showHelp(QStringLiteral("comparison")); });
    installHelpKey(this, QStringLiteral("comparison"));

    auto* grid = new QGridLayout;
    grid->addWidget(m_localCaption, 0, 0);
    grid->addWidget(meterCaption, 0, 1);
    grid->addWidget(m_local, 1, 0);
    grid->addWidget(m_meterList, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addWidget(transmit);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(720, 420);
}

CDelta::~CDelta() = default;

bool CDelta::runComparison()
{
    m_ran = true;
    FileChoice request;
    request.title = QStringLiteral("Show Differences");
    request.filter = QStringLiteral("Flowmeter Configuration Files (*.acd)|*.acd||");
    request.initialPath = m_startFolder;
    QString path;
    if (!m_fileMeter || !host().chooseOpenFile(request, path) || !m_fileMeter->LoadBinary(path, 0)) {
        host().message(QStringLiteral("Unable to load parameter file\n\nComparison cannot be performed"));
        return false;
    }
    m_localCaption->setText(FileTitleOf(path));
    if (!m_meter.parametersValid())
        m_meter.ReceiveAll();
    m_local->clear();
    m_meterList->clear();
    if (!m_meter.parametersValid())
        return false;
    const QList<ParamDifference> diffs = compareParameters(MeterParameters(*m_fileMeter), MeterParameters(m_meter));
    for (const ParamDifference& d : diffs) {
        m_local->addItem(d.leftLine());
        m_meterList->addItem(d.rightLine());
    }
    if (diffs.isEmpty())
        host().message(QString::fromLatin1(NoDifferencesText));
    return true;
}

int CDelta::exec()
{
    if (!m_ran && !runComparison())
        return QDialog::Rejected;
    return QDialog::exec();
}
