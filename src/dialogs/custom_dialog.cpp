/*
 * Adds or edits one custom scale factor or transducer in a settings file through two or three text
 * edits. The mode picks the texts, the edits shown and the list class, ScaleListFile or
 * TransducerListFile, that write() calls. Typing sets m_changed and the edit's own flag in
 * m_typed. accept() uses them to close without writing when nothing was typed, and write() uses
 * them to keep a stored number whose edit was not touched, because the text shown for it may be
 * rounded.
 */
#include "dialogs/custom_dialog.h"
#include "widgets/help_key.h"
#include "base/file_utils.h"
#include "base/inistore.h"
#include "dialogs/dialog_controls.h"
#include "dialogs/scale_list.h"
#include "dialogs/transducer_list.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Points at string literals, which live as long as the program, so it can be returned by value
// freely.
struct ModeTexts {
    const char* title;
    const char* heading;
    const char* first;
    const char* second;
};

ModeTexts textsOf(CCustomDlg::Mode mode)
{
    switch (mode) {
    case CCustomDlg::NewFlow:
        return {"Custom Scale Factor Entry", "Define New Label and Conversion Factor for Flow", "Scale Factor Label",
                "Scale Factor"};
    case CCustomDlg::NewVolume:
        return {"Custom Scale Factor Entry", "Define New Label and Conversion Factor for Volume", "Scale Factor Label",
                "Scale Factor"};
    case CCustomDlg::NewTransducer:
        return {"New Transducer Entry", "Define the Transducer Model and its Characteristics", "Transducer Model",
                "Operating Frequency"};
    case CCustomDlg::EditTransducer:
        return {"Edit Transducer Entry", "Define the Transducer Model and its Characteristics", "Transducer Model",
                "Operating Frequency"};
    case CCustomDlg::EditFlow:
        return {"Custom Scale Factor Entry", "Edit Label and Conversion Factor for Flow", "Scale Factor Label",
                "Scale Factor"};
    case CCustomDlg::EditVolume:
        return {"Custom Scale Factor Entry", "Edit Label and Conversion Factor for Volume", "Scale Factor Label",
                "Scale Factor"};
    }
    // A mode without a case gets empty texts.
    return {"", "", "", ""};
}

}  // namespace

// flow, volume and transducer name the entry to edit; flow is also the scale whose volume list the
// two volume modes work on. englishMetric matters only to the scale lists.
CCustomDlg::CCustomDlg(Mode mode, const QString& file, int englishMetric, int flow, int volume, int transducer,
                       QWidget* parent)
    : QDialog(parent), m_mode(mode), m_file(file), m_englishMetric(englishMetric), m_flow(flow), m_volume(volume),
      m_transducer(transducer)
{
    setObjectName(QStringLiteral("CustomDialog"));
    const ModeTexts t = textsOf(mode);
    setWindowTitle(QString::fromLatin1(t.title));
    installHelpKey(this, QStringLiteral("custom_scale"));

    m_heading = dlgui::Label(QString::fromLatin1(t.heading), this, QStringLiteral("heading"));
    m_first = dlgui::Edit(QStringLiteral("firstEdit"), this, 160);
    m_second = dlgui::Edit(QStringLiteral("secondEdit"), this, 160);
    m_third = dlgui::Edit(QStringLiteral("thirdEdit"), this, 160);
    m_thirdLabel = dlgui::Label(QStringLiteral("Signal Delay"), this, QStringLiteral("thirdLabel"));
    auto* ok = dlgui::Button(QStringLiteral("OK"), QStringLiteral("okButton"), this);
    auto* cancel = dlgui::Button(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), this);
    ok->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(dlgui::Label(QString::fromLatin1(t.first), this, QStringLiteral("firstLabel")), 0, 0);
    grid->addWidget(m_first, 0, 1);
    grid->addWidget(dlgui::Label(QString::fromLatin1(t.second), this, QStringLiteral("secondLabel")), 1, 0);
    grid->addWidget(m_second, 1, 1);
    grid->addWidget(m_thirdLabel, 2, 0);
    grid->addWidget(m_third, 2, 1);
    auto* buttons = dlgui::ButtonRow({}, {ok, cancel});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Only a transducer has a signal delay, so the third row is hidden for scales.
    m_thirdLabel->setVisible(!scaleMode());
    m_third->setVisible(!scaleMode());
    // The limit is set before the texts go in, because QLineEdit cuts text to its maximum length;
    // a longer stored name is therefore shown shortened.
    if (mode == NewTransducer || mode == EditTransducer)
        m_first->setMaxLength(TransducerListFile::kModelBytes - 1);
    else
        m_first->setMaxLength(ScaleListFile::kLabelBytes - 1);

    // Keys missing from the file show the list's default values. The frequency is shown without
    // decimals, so a stored 639.6 would appear as 640.
    if (mode == EditTransducer) {
        const QString g = TransducerListFile::group(transducer);
        m_first->setText(ReadSettingString(g, QStringLiteral("Model"), TransducerListFile::kDefaultModel,
                                           TransducerListFile::kModelBytes + 1, file));
        m_second->setText(QString::asprintf(
            "%.0f", double(GetFloat(g, QStringLiteral("Freq"), TransducerListFile::kDefaultFreq, file))));
        m_third->setText(NumberText(GetFloat(g, QStringLiteral("Sigdy"), TransducerListFile::kDefaultSigdy, file)));
        // The model name is only shown here, since the edit() call in write() takes no name.
        m_first->setEnabled(false);
    } else if (mode == EditFlow || mode == EditVolume) {
        const ScaleListFile list(file, englishMetric);
        const QVector<ScaleEntry> entries = mode == EditFlow ? list.flowScales() : list.volumeScales(flow);
        const int n = mode == EditFlow ? flow : volume;
        // Entries are numbered from 1. A number outside the list leaves both edits empty.
        if (n >= 1 && n <= entries.size()) {
            m_first->setText(entries[n - 1].label);
            m_second->setText(NumberText(entries[n - 1].value));
        }
    }

    // textEdited is not emitted by setText, so the texts filled in above do not count as typed.
    // Each handler captures its own i by value, as the loop variable is gone by the time it runs.
    const QLineEdit* edits[] = {m_first, m_second, m_third};
    for (int i = 0; i < 3; ++i)
        connect(edits[i], &QLineEdit::textEdited, this, [this, i] {
            m_changed = true;
            m_typed[i] = true;
        });
    connect(ok, &QPushButton::clicked, this, &CCustomDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CCustomDlg::reject);
}

// Saves through the list class of the mode and returns whether that worked; the error text from
// the list is shown before returning false.
bool CCustomDlg::write()
{
    QString error;
    bool ok = false;
    const QString label = m_first->text();
    const QString value = m_second->text();
    if (scaleMode()) {
        const ScaleListFile list(m_file, m_englishMetric);
        const bool editing = m_mode == EditFlow || m_mode == EditVolume;
        // An edited entry keeps its stored value text unless a new one was typed.
        QString valueText = value;
        if (editing && !m_typed[1]) {
            // Both kinds of value are kept in the group of the flow scale: "val" for the flow
            // itself and "vval-2" for its volume 2, say. If the key is absent, the text shown is
            // used.
            const QString g = list.flowGroup(m_flow);
            valueText = GetString(g, m_mode == EditFlow ? QStringLiteral("val") : QStringLiteral("vval-%1").arg(m_volume),
                                  value, m_file);
        }
        switch (m_mode) {
        case NewFlow: ok = list.addFlow(label, value, error); break;
        case NewVolume: ok = list.addVolume(m_flow, label, value, error); break;
        case EditFlow: ok = list.editFlow(m_flow, label, valueText, error); break;
        case EditVolume: ok = list.editVolume(m_flow, m_volume, label, valueText, error); break;
        default: break;
        }
    } else {
        const TransducerListFile list(m_file);
        float freq = dlg::ReadFieldFloat(value);
        float sigdy = dlg::ReadFieldFloat(m_third->text());
        if (m_mode == EditTransducer) {
            // An untouched number comes from the file rather than from its edit: if only the delay
            // was typed, a frequency of 639.6 shown as 640 stays 639.6. Without a stored entry the
            // texts are used as they are.
            const auto stored = list.entry(m_transducer);
            if (stored && !m_typed[1])
                freq = stored->freq;
            if (stored && !m_typed[2])
                sigdy = stored->sigdy;
        }
        if (m_mode == NewTransducer) {
            // On success add() returns the number of the new entry, and m_transducer takes it
            // over; on failure m_transducer keeps its old value.
            const auto n = list.add(label, freq, sigdy, error);
            if (n)
                m_transducer = *n;
            ok = n.has_value();
        } else {
            ok = list.edit(m_transducer, freq, sigdy, error);
        }
    }
    if (!ok)
        host().message(error);
    return ok;
}

// Closes in one of three ways: rejected when nothing was typed, rejected after a failed write, or
// accepted once the entry is saved. Only a zero scale factor keeps the dialog open.
void CCustomDlg::accept()
{
    if (!m_changed) {
        reject();
        return;
    }
    const bool newEntry = m_mode == NewFlow || m_mode == NewVolume;
    // A new entry always has its factor checked, an edited one only if the factor was typed, so a
    // label can be changed without the stored factor being judged. Transducers skip this test.
    if (scaleMode() && (newEntry || m_typed[1]) && dlg::ReadFieldFloat(m_second->text()) == 0.0f) {
        host().message(ScaleListFile::kZeroFactor);
        m_second->setFocus();
        return;
    }
    if (!write()) {
        reject();
        return;
    }
    QDialog::accept();
}
