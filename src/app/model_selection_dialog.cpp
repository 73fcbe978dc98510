#include "app/model_selection_dialog.h"
#include "widgets/help_key.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

CModelSelection::CModelSelection(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Flowmeter Selection"));
    installHelpKey(this, QStringLiteral("model_selection"));
    setObjectName(QStringLiteral("ModelSelectionDialog"));
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("modelList"));
    m_list->addItems({QStringLiteral("None"), QStringLiteral("3640 Series"), QStringLiteral("2930 Series"),
                      QStringLiteral("2930+ Series")});
    m_list->setCurrentIndex(0);
    connect(m_list, &QComboBox::currentIndexChanged, this, [this](int index) { m_model = index < 0 ? 0 : index; });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Flowmeter Model"), this));
    layout->addWidget(m_list);
    layout->addWidget(buttons);

    // Wide enough for the title bar to show the whole title beside its buttons.
    QFont caption = font();
    caption.setBold(true);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    setMinimumWidth(std::max(minimumSizeHint().width(),
                             QFontMetrics(caption).horizontalAdvance(windowTitle()) + 4 * titleBar + 48));
}

// A result of 0 can mean Cancel or OK with "None"; the caller cannot tell them apart.
int CModelSelection::choose(QWidget* parent)
{
    CModelSelection dialog(parent);
    return dialog.exec() == QDialog::Accepted ? dialog.modelCode() : 0;
}
