/*
 * Lets the user type a site name and phone number and writes them to the connection book. The
 * constructor settles whether this is an add or an edit and loads the entry; typing in either
 * field enables OK; accept() checks the number, then stores or appends. A refused number or a full
 * book keeps the dialog open with the text intact.
 */
#include "link/phone_dialog.h"
#include "widgets/help_key.h"
#include "link/connection_book.h"
#include "platform/host.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CPhoneDlg::CPhoneDlg(const QString& settingsFile, bool editExisting, int entryNumber, QWidget* parent)
    : QDialog(parent), m_file(settingsFile), m_editExisting(editExisting), m_entryNumber(editExisting ? entryNumber : -1)
{
    setWindowTitle(QStringLiteral("Phone"));
    installHelpKey(this, QStringLiteral("phone_book"));
    setObjectName(QStringLiteral("PhoneDialog"));

    m_site = new QLineEdit(this);
    m_site->setObjectName(QStringLiteral("siteName"));
    m_phone = new QLineEdit(this);
    m_phone->setObjectName(QStringLiteral("phoneNumber"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Site Name"), m_site);
    form->addRow(QStringLiteral("Phone Number (no dashes)"), m_phone);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CPhoneDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPhoneDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    if (m_editExisting) {
        const ConnectionBook book(m_file);
        // With no entries to edit, the dialog turns into an add, and entryNumber() gives 0 until
        // accept() has appended one.
        const int count = book.count(0);
        if (count == 0) {
            m_editExisting = false;
            m_entryNumber = 0;
        } else {
            // -1 or a number past the end selects the last entry: with 3 entries, 7 becomes 3.
            if (m_entryNumber == -1 || m_entryNumber > count)
                m_entryNumber = count;
            const BookEntry e = book.entry(m_entryNumber);
            m_site->setText(e.name);
            m_phone->setText(e.phone);
        }
    }
    m_ok->setEnabled(false);
    // textEdited fires for typing but not for setText(), so a loaded entry counts as unmodified
    // and OK stays disabled.
    connect(m_site, &QLineEdit::textEdited, this, &CPhoneDlg::markModified);
    connect(m_phone, &QLineEdit::textEdited, this, &CPhoneDlg::markModified);
    m_initialized = true;
    // Runs once the event loop is reached; with m_site as the context, the call is dropped if the
    // dialog is gone by then.
    QTimer::singleShot(0, m_site, [this] { m_site->setFocus(); });
}

void CPhoneDlg::markModified()
{
    m_modified = true;
    m_ok->setEnabled(true);
}

void CPhoneDlg::accept()
{
    if (m_modified) {
        // Blanks at the ends of the number are dropped, while the name is stored as typed. An
        // empty number passes the check and is stored, but listed() leaves such an entry out.
        const QString phone = m_phone->text().trimmed();
        // The number goes into a modem's dial command later on.
        if (!phone.isEmpty() && !IsDialablePhone(phone)) {
            host().message(PhoneRefusalText(phone));
            m_phone->setFocus();
            return;
        }
        ConnectionBook book(m_file);
        if (m_editExisting)
            book.store(m_entryNumber, m_site->text(), phone);
        else if (const int added = book.add(m_site->text(), phone); added > 0)
            m_entryNumber = added;
        else {
            host().message(QStringLiteral("The connection book is full (%1 entries).").arg(ConnectionBook::kMaxEntries));
            return;
        }
    }
    QDialog::accept();
}
