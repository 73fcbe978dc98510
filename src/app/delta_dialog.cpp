/*
 * Asks for parameter files, compares them and lists the differences side by side. Whether m_meter
 * is set decides the course: with a meter, one file is loaded into a second meter object and
 * compared with the connected one; without, two files are read into parameter sets and compared
 * directly. Both courses end in fillLists(), and exec() opens the dialog only when the comparison
 * could be made.
 */
#include "app/delta_dialog.h"
#include "widgets/help_key.h"
#include "base/file_utils.h"
#include "app/meter_snapshot.h"
#include "meter/meter.h"
#include "meter/meter_models.h"
#include "params/param_compare.h"
#include "params/param_file.h"
#include "platform/host.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {
const QString kCannotCompare = QStringLiteral("Unable to load parameter file\n\nComparison cannot be performed");
}

// Label and pattern alternate, separated by bars, and a double bar ends the list. The first entry
// offers both file types together.
const char* const CDelta::kFileFilter =
    "Parameter Files (*.acd;*.cfg)|*.acd;*.cfg|Flowmeter Configuration Files (*.acd)|*.acd|Text Files (*.cfg)|*.cfg||";

// Setting m_meter selects the comparison with the meter. The file gets its own meter object, so
// loading it leaves the connected meter's parameters alone. Every model other than M3640 is read
// as M2930.
CDelta::CDelta(CMeter& meter, CCommCenter* commCenter, const QString& startFolder, QWidget* parent)
    : QDialog(parent), m_meter(&meter), m_startFolder(startFolder)
{
    // The file is read into a meter object of the family; it never connects.
    m_fileMeter = CreateMeter(meter.isModel(ModelCode::M3640) ? ModelCode::M3640 : ModelCode::M2930, commCenter);
    buildControls();
}

// m_meter stays null here, which selects the comparison of two files. The controls must be built
// before the caption is changed and the button hidden, since those pointers are null until then.
CDelta::CDelta(ModelCode model, const QString& startFolder, QWidget* parent)
    : QDialog(parent), m_model(model), m_startFolder(startFolder)
{
    buildControls();
    m_meterCaption->setText(QStringLiteral("Other"));
    m_transmit->hide();
}

void CDelta::buildControls()
{
    setWindowTitle(QStringLiteral("Parameter Comparison"));
    setObjectName(QStringLiteral("DeltaDialog"));
    m_localCaption = new QLabel(QStringLiteral("Local"), this);
    m_localCaption->setObjectName(QStringLiteral("localCaption"));
    m_meterCaption = new QLabel(QStringLiteral("Meter"), this);
    m_meterCaption->setObjectName(QStringLiteral("meterCaption"));
    m_local = new QListWidget(this);
    m_local->setObjectName(QStringLiteral("localList"));
    m_meterList = new QListWidget(this);
    m_meterList->setObjectName(QStringLiteral("meterList"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto* help = new QPushButton(QStringLiteral("?"), this);
    help->setObjectName(QStringLiteral("helpButton"));
    m_transmit = new QPushButton(QStringLiteral("Transmit Parameters to Meter"), this);
    m_transmit->setObjectName(QStringLiteral("transmitButton"));
    m_transmit->setEnabled(false);  // no action behind it
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [] { host().showHelp(QStringLiteral("comparison")); });
    installHelpKey(this, QStringLiteral("comparison"));

    auto* grid = new QGridLayout;
    grid->addWidget(m_localCaption, 0, 0);
    grid->addWidget(m_meterCaption, 0, 1);
    grid->addWidget(m_local, 1, 0);
    grid->addWidget(m_meterList, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addWidget(m_transmit);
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
    // Noted before the work starts, so that exec() does not ask for the files a second time when
    // the caller has already run the comparison.
    m_ran = true;
    return m_meter ? compareWithMeter() : compareFiles();
}

bool CDelta::compareWithMeter()
{
    FileChoice request;
    request.title = QStringLiteral("Show Differences");
    request.filter = QString::fromLatin1(kFileFilter);
    request.initialPath = m_startFolder;
    QString path;
    bool loaded = false;
    // A missing file meter, a cancelled choice, an unknown file type and a failed load all leave
    // loaded false and end in the same message.
    if (m_fileMeter && host().chooseOpenFile(request, path)) {
        switch (parameterFileKind(path)) {
        case ParamFileKind::Binary: loaded = m_fileMeter->LoadBinary(path, 0); break;
        case ParamFileKind::Text: loaded = m_fileMeter->ReadTextFile(path); break;
        case ParamFileKind::Unknown: break;
        }
    }
    if (!loaded) {
        host().message(kCannotCompare);
        return false;
    }
    m_localCaption->setText(FileTitleOf(path));
    // Parameters already held are used as they are; the meter is read only when there are none.
    // The second test below catches a failed read, which closes the dialog without a further
    // message from here.
    if (!m_meter->parametersValid())
        m_meter->ReceiveAll();
    m_local->clear();
    m_meterList->clear();
    if (!m_meter->parametersValid())
        return false;
    fillLists(compareParameters(MeterParameters(*m_fileMeter), MeterParameters(*m_meter)));
    return true;
}

bool CDelta::compareFiles()
{
    QString paths[2];
    for (int side = 0; side < 2; ++side) {
        FileChoice request;
        request.title = side == 0 ? QStringLiteral("Compare Parameter Files: first file")
                                  : QStringLiteral("Compare Parameter Files: second file");
        request.filter = QString::fromLatin1(kFileFilter);
        // The second choice starts from the first file, as the two often lie in the same folder.
        request.initialPath = side == 0 ? m_startFolder : paths[0];
        if (!host().chooseOpenFile(request, paths[side])) {
            host().message(kCannotCompare);
            return false;
        }
    }
    std::optional<LoadedParameters> sets[2];
    for (int side = 0; side < 2; ++side) {
        const QString& path = paths[side];
        // The model is worked out only for a text file, from the other file where possible and
        // otherwise from m_model. With a .cfg first and an .acd second, side 0 takes the model of
        // the .acd, while side 1 is passed no model.
        const std::optional<ModelCode> model = parameterFileKind(path) == ParamFileKind::Text
            ? comparisonModel(path, paths[1 - side], std::nullopt).value_or(m_model)
            : std::optional<ModelCode>();
        QString error;
        sets[side] = readParameterFile(path, model, error);
        if (!sets[side]) {
            // The reader's own reason comes first, when it gives one, followed by the general
            // message.
            if (!error.isEmpty())
                host().message(error);
            host().message(kCannotCompare);
            return false;
        }
    }
    // Sets of different families are not compared. The test comes before captions and lists are
    // touched.
    if (sets[0]->set.family() != sets[1]->set.family()) {
        host().message(QStringLiteral("Parameter file is not for this model type"));
        host().message(kCannotCompare);
        return false;
    }
    m_localCaption->setText(FileTitleOf(paths[0]));
    m_meterCaption->setText(FileTitleOf(paths[1]));
    // As the command line compares two files: a value stored with the same
    // bits is the same, a NaN included.
    fillLists(compareParameters(sets[0]->set, sets[1]->set, FloatRule::SameBitsEqual));
    return true;
}

void CDelta::fillLists(const QList<ParamDifference>& diffs)
{
    m_local->clear();
    m_meterList->clear();
    // Each difference adds one line to both lists, so the same row number always means the same
    // parameter.
    for (const ParamDifference& d : diffs) {
        m_local->addItem(d.leftLine());
        m_meterList->addItem(d.rightLine());
    }
    // Equal sets still count as a successful comparison: the operator gets this message, and
    // exec() then opens the dialog with empty lists.
    if (diffs.isEmpty())
        host().message(QString::fromLatin1(NoDifferencesText));
}

int CDelta::exec()
{
    // A comparison that fails here returns Rejected without the dialog appearing.
    if (!m_ran && !runComparison())
        return QDialog::Rejected;
    return QDialog::exec();
}
