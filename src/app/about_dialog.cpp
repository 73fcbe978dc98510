/*
 * Builds a dialog of two labels and an OK button that closes it. The widgets are children of the
 * dialog, which deletes them with itself.
 */
#include "app/about_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtGlobal>

#ifndef PELION_VERSION
// Applies only when the build defines no version; the value must be a string literal for
// QStringLiteral.
#define PELION_VERSION "0.0.0"
#endif

QString CAboutDlg::versionText()
{
    // qVersion() reports the Qt library loaded at run time, which can differ from the one compiled
    // against.
    return QStringLiteral("Pelion32 version %1 (Qt %2)").arg(QStringLiteral(PELION_VERSION), QString::fromLatin1(qVersion()));
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Pelion32"));
    setObjectName(QStringLiteral("AboutDialog"));
    auto* name = new QLabel(QStringLiteral("Pelion Flowmeter Interface"), this);
    QFont f = name->font();
    f.setBold(true);
    name->setFont(f);
    auto* version = new QLabel(versionText(), this);
    version->setObjectName(QStringLiteral("versionLabel"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(buttons);
}
