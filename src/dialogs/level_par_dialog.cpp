/*
 * Edits the level input records of a meter, one channel at a time. All records are loaded into
 * m_levels at opening, and the edits show the one at m_current. Before that index moves or the
 * records are stored or sent, the edits must be read back into the array, or the typing is lost.
 * Apply and OK write the whole array back, while Send and Receive deal with the shown channel. The
 * enabled state of the Apply button doubles as the mark for unsaved changes.
 */
#include "dialogs/level_par_dialog.h"
#include "base/file_utils.h"
#include "dialogs/dialog_controls.h"
#include "dialogs/record_access.h"
#include "meter/meter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace levelrules;

CLevelPar::CLevelPar(CMeter* meter, int32_t levelMask, QWidget* parent)
    : QDialog(parent), m_meter(meter), m_mask(levelMask)
{
    setObjectName(QStringLiteral("LevelParDialog"));
    setWindowTitle(TitleOf(0));

    m_channel = new dlgui::StepSpin(this);
    m_channel->setObjectName(QStringLiteral("selectInputChannel"));
    m_ma4 = dlgui::Edit(QStringLiteral("level4mA"), this);
    m_ma20 = dlgui::Edit(QStringLiteral("level20mA"), this);
    m_minmA = dlgui::Edit(QStringLiteral("minimummA"), this);
    m_resistor = dlgui::Edit(QStringLiteral("resistor"), this);
    m_filter = dlgui::Spin(kFilterRange, QStringLiteral("levelFilter"), this);
    m_send = dlgui::Button(QStringLiteral("Send"), QStringLiteral("sendButton"), this);
    m_receive = dlgui::Button(QStringLiteral("Receive"), QStringLiteral("receiveButton"), this);
    m_apply = dlgui::Button(QStringLiteral("Apply"), QStringLiteral("applyButton"), this);
    m_ok = dlgui::Button(QStringLiteral("OK"), QStringLiteral("okButton"), this);
    auto* cancel = dlgui::Button(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), this);
    m_ok->setDefault(true);
    auto* help = dlgui::HelpButton(QStringLiteral("level_parameters"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(dlgui::Label(QStringLiteral("Select Input Channel"), this), 0, 0);
    grid->addWidget(m_channel, 0, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("Level @ 4mA"), this), 1, 0);
    grid->addWidget(m_ma4, 1, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("Level @ 20mA"), this), 2, 0);
    grid->addWidget(m_ma20, 2, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("Minimum mA Input"), this), 3, 0);
    grid->addWidget(m_minmA, 3, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("Resistor Value"), this), 4, 0);
    grid->addWidget(m_resistor, 4, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("Level Filtering Period"), this), 5, 0);
    grid->addWidget(m_filter, 5, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("Measurements"), this), 5, 2);
    auto* buttons = dlgui::ButtonRow({m_send, m_receive, help}, {m_apply, m_ok, cancel});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Leaving here keeps m_opened false, so RunModal returns false without showing the dialog.
    if (!meter) {
        host().message(dlg::kNoMeterType);
        return;
    }
    // The model decides how many records are loaded, stored and offered; the count must not exceed
    // MaxLevels, the size of m_levels.
    m_channels = ChannelsOf(static_cast<ModelCode>(meter->modelCode()));
    m_channel->setRange(1, m_channels);
    m_channel->setValue(1);
    const std::optional<int> first = FirstChannel(m_mask, m_channels);
    // When the mask names no channel, the first record is shown all the same and the dialog opens;
    // the message follows further down.
    m_current = first.value_or(0);
    GetRecords(*m_meter, m_levels.data(), m_channels);
    showChannel();
    // Set only after the first fill, so that loading the edits does not count as a change.
    m_initialized = true;
    setWindowTitle(TitleOf(m_current));
    m_apply->setEnabled(false);
    const bool connected = meter->IsConnected();
    m_send->setVisible(connected);
    m_receive->setVisible(connected);
    m_opened = true;
    if (!first)
        host().message(kNoChannel);

    // The spin does not move by itself: step() picks the channel and showChannel() sets the
    // position.
    m_channel->onStep = [this](int direction) { step(direction); };
    // textChanged, unlike textEdited, also fires when the program sets a different text, which is
    // why changed() needs its guard.
    for (QLineEdit* e : {m_ma4, m_ma20, m_minmA, m_resistor})
        connect(e, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(m_filter, &QSpinBox::valueChanged, this, [this] { changed(); });
    connect(m_apply, &QPushButton::clicked, this, &CLevelPar::storeAll);
    connect(m_ok, &QPushButton::clicked, this, &CLevelPar::accept);
    connect(cancel, &QPushButton::clicked, this, &CLevelPar::reject);
    connect(m_send, &QPushButton::clicked, this, [this] { transfer(true); });
    connect(m_receive, &QPushButton::clicked, this, [this] { transfer(false); });
}

bool CLevelPar::run(CMeter* meter, int32_t levelMask, QWidget* parent)
{
    return dlgui::RunModal<CLevelPar>(meter, levelMask, parent);
}

// Stepping to a channel with different texts therefore enables Apply even if nothing was typed,
// and OK will then store the records.
void CLevelPar::changed()
{
    // Once the dialog is up, filling the edits for another channel counts too.
    if (m_initialized)
        m_apply->setEnabled(true);
}

void CLevelPar::showChannel()
{
    const LevelParams& p = m_levels[size_t(m_current)];
    // m_current counts from 0 and the spin from 1, so index 2 shows as 3. setValue does not go
    // through stepBy, so this cannot call step() again.
    m_channel->setValue(m_current + 1);
    // The texts shown so far are passed in along with the record, so m_shown must be kept up to
    // date from one channel to the next.
    m_shown = EditsOf(p, m_shown);
    m_ma4->setText(m_shown.ma4);
    m_ma20->setText(m_shown.ma20);
    m_minmA->setText(m_shown.minmA);
    m_resistor->setText(m_shown.resistor);
    // A stored period outside the range appears as the nearest limit, and readBack then passes on
    // that limit instead of the stored number.
    m_filter->setValue(kFilterRange.clamp(p.LevelFilter));
    setWindowTitle(TitleOf(m_current));
}

// Writes to the record at m_current, so it must run while that index still names the channel on
// screen.
void CLevelPar::readBack()
{
    // The texts are matched to the members by position and must follow the order in which
    // LevelEdits declares them.
    LevelEdits e{m_ma4->text(), m_ma20->text(), m_minmA->text(), m_resistor->text()};
    // The qualifier is needed because only the namespace function takes these arguments; this
    // class's own method is readBack, with a small r.
    levelrules::ReadBack(e, m_filter->value(), m_levels[size_t(m_current)]);
}

void CLevelPar::step(int direction)
{
    // Reading back comes before the index changes; otherwise the typing for the old channel would
    // land in the new one's record or vanish.
    readBack();
    const int next = StepChannel(m_current, direction, m_mask, m_channels);
    // With no other channel to go to, the edits keep the user's text and are not refilled.
    if (next == m_current)
        return;
    m_current = next;
    showChannel();
}

// Stores the records of all m_channels channels, including those edited before stepping away.
// Disabling Apply afterwards marks them as saved.
void CLevelPar::storeAll()
{
    readBack();
    PutRecords(*m_meter, m_levels.data(), m_channels);
    m_apply->setEnabled(false);
}

void CLevelPar::accept()
{
    // If nothing changed since opening or the last Apply, OK closes without writing any record.
    if (m_apply->isEnabled())
        storeAll();
    QDialog::accept();
}

void CLevelPar::transfer(bool send)
{
    // Sending takes the typed values along. Receiving skips this, since the record is about to be
    // replaced.
    if (send)
        readBack();
    const QString status = QStringLiteral("Sending Channel %1 Level parameters to meter").arg(m_current + 1);
    // The edits are refilled only after a successful receive; a failed one leaves them alone, and
    // after a send they already hold the values. Where the received texts differ, the refill
    // enables Apply, so OK stores them.
    if (TransferRecord(*m_meter, m_current, m_levels[size_t(m_current)], send, status, kSendFailed, kGetFailed) &&
        !send)
        showChannel();
}
