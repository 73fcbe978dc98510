/*
 * Steps through a stored data set and shows one record at a time. The constructor puts the meter
 * into playback and opens the set; after that the buttons, the slider and the section choice set
 * m_current or the section and end in showCurrent(). That method has the meter read the record,
 * brings label, buttons, slider and title into line with it, and calls display() to fill the form
 * from the meter. Playback is a state of the shared meter object, so reject() clears it on the way
 * out.
 */
#include "live/rec_view_window.h"
#include "widgets/help_key.h"

#include "widgets/display_grid.h"
#include "meter/meter.h"
#include "platform/host.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

void CRecView::run(CMeter* meter, const QString& folder, DataSetKind kind, const QString& entryText, QWidget* parent)
{
    if (!meter) {
        host().message(QStringLiteral("A flowmeter type must be chosen first"));
        return;
    }
    CRecView view(*meter, folder, kind, entryText, parent);
    view.exec();
}

CRecView::CRecView(CMeter& meter, const QString& folder, DataSetKind kind, const QString& entryText,
                   QWidget* parent)
    : CPathVarsForm(parent), m_meter(&meter), m_folder(folder), m_kind(kind), m_entry(entryText)
{
    setObjectName(QStringLiteral("RecView"));
    setWindowTitle(QStringLiteral("Record View"));
    meter.setPlayback(true);
    // Set before OpenDataSet(), which is given only the folder and not the kind of data.
    meter.setDataSetKind(int32_t(kind));
    // A negative result counts as an empty set. The slider range 1 to 0 then collapses to the
    // single position 1, as Qt raises a maximum that lies below the minimum.
    m_count = std::max(0, meter.OpenDataSet(folder));
    m_slider->setRange(1, m_count);
    // m_foreign stays empty when the family of the writer is not known or is the meter's own, so
    // only an established mismatch is reported.
    if (const auto writer = DataSetFamily(folder, kind); writer && *writer != familyOf(ModelCode(meter.modelCode())))
        m_foreign = writer;

    useRecordControls();
    showSections(meter.isModel(ModelCode::M2930) || meter.isModel(ModelCode::M2930Plus));
    m_first->setEnabled(false);
    m_prev->setEnabled(false);
    selectSection(0);

    connect(m_first, &QPushButton::clicked, this, &CRecView::first);
    connect(m_prev, &QPushButton::clicked, this, &CRecView::previous);
    connect(m_next, &QPushButton::clicked, this, &CRecView::next);
    connect(m_last, &QPushButton::clicked, this, &CRecView::last);
    connect(m_slider, &QSlider::sliderReleased, this, [this] { sliderReleasedAt(m_slider->value()); });
    // Clicks on the groove and keys move it without a drag; they count as a release.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // During a drag the value changes are passed over, and the record is read once, when the
        // handle is let go.
        if (!m_slider->isSliderDown())
            sliderReleasedAt(value);
    });
    connect(m_close, &QPushButton::clicked, this, &CRecView::reject);
    connect(m_recHelp, &QPushButton::clicked, this, [] { host().showHelp(QStringLiteral("recview")); });
    installHelpKey(this, QStringLiteral("recview"));

    // The first read runs from the event loop, after the constructor has returned. With this as
    // context the call is dropped if the view is destroyed before it is due.
    QTimer::singleShot(int(kOpenDelayMs), this, &CRecView::showCurrent);
}

CRecView::~CRecView() = default;

// Close, Escape and the title bar's button all end here.
void CRecView::reject()
{
    m_meter->setPlayback(false);
    QDialog::done(QDialog::Rejected);
}

void CRecView::first()
{
    m_current = 1;
    showCurrent();
}

void CRecView::previous()
{
    // At record 1 the number stays and the same record is read again.
    if (m_current > 1)
        --m_current;
    showCurrent();
}

void CRecView::next()
{
    if (m_current < m_count)
        ++m_current;
    showCurrent();
}

void CRecView::last()
{
    // For an empty set this gives 0, which showCurrent() turns back into 1 without a read.
    m_current = m_count;
    showCurrent();
}

void CRecView::sliderReleasedAt(int position)
{
    m_current = position;
    showCurrent();
}

void CRecView::sectionChosen(int index)
{
    // The section must be selected first, because showCurrent() passes selectedSection() to the
    // read.
    selectSection(index);
    showCurrent();
}

void CRecView::showCurrent()
{
    // m_current takes the number the meter returns, not the one asked for, so everything below
    // follows what the meter reports; a negative result becomes 0. With an empty set no number is
    // in range and nothing is read.
    if (m_current >= 1 && m_current <= m_count)
        m_current = std::max(0, m_meter->ReadDataSetRecord(m_current, selectedSection()));
    else
        m_current = 1;

    // A data set of the other family: its status words are not this
    // family's, so the view names the family that wrote it.
    const QString writer = m_foreign ? QStringLiteral("written by a %1 meter").arg(FamilySeriesName(*m_foreign))
                                     : QString();
    // Three cases: the label is hidden when there is nothing to say, a foreign writer alone
    // follows "Data", and with an entry text the writer is added in brackets, as in "Showing Data
    // from Data-1 (written by a ... meter)".
    if (m_entry.isEmpty() && writer.isEmpty()) {
        findChild<QLabel*>(QStringLiteral("statusLine"))->hide();
    } else if (m_entry.isEmpty()) {
        setStatusLine(QStringLiteral("  Data ") + writer);
    } else {
        setStatusLine(QStringLiteral("  Showing Data from ") + m_entry + (writer.isEmpty() ? QString() : QStringLiteral(" (") + writer + QStringLiteral(")")));
    }
    // In a set of five, record 5 leaves only the two backward buttons enabled; a set of one
    // disables all four.
    m_first->setEnabled(m_current > 1);
    m_prev->setEnabled(m_current > 1);
    m_next->setEnabled(m_current < m_count);
    m_last->setEnabled(m_current < m_count);
    m_recordLabel->setText(QStringLiteral("Record #%1").arg(m_current));
    setWindowTitle(QStringLiteral("Record View - %1").arg(m_meter->recordTimeText()));
    if (m_slider->value() != m_current) {
        // Without the blocker setValue() would emit valueChanged with the handle up, which the
        // constructor's handler takes for a release, and the record would be read a second time.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(m_current);
    }
    display();
    grid()->update();
}

void CRecView::display()
{
    CMeter& meter = *m_meter;
    const int s = selectedSection();
    const auto number = [](const char* format, float value) {
        return value == NoValue ? QString() : QString::asprintf(format, double(value));
    };
    setField(Flow, number("%.3f", meter.GetSectionFlow(s)));
    setField(SectionLevel, number("%.3f", meter.GetSectionLevel(s)));
    setField(Volume, number("%.0f", meter.GetSectionVolume(s)));
    setField(Temperature, number("%.3f", meter.GetSectionTemperature(s)));
    if (meter.IsSectionStatusValid(s)) {
        putSectionStatus(SectionStatusOf(meter, s));
    } else {
        // Texts of another record would read as this one's.
        for (Field f : {SectionStatus, PathSubstitution, LearnMode, Integration, SectionFull})
            setField(f, QString());
        if (m_foreign)
            setField(SectionStatus, QStringLiteral("%1 data").arg(FamilySeriesName(*m_foreign).section(QLatin1Char(' '), 0, 0)));
    }

    CDisplayGrid& g = *grid();
    for (int p = 0; p < LiveData::kPaths; ++p) {
        const int c = p + 1;
        // The Raw accessors take a path but no section, and their values go to the form unscaled.
        // They are written for all paths; only the marks further down depend on whether the
        // section shows the path.
        putValue(RowVelocity, c, "%.3f", meter.GetPathVelocityRaw(p));
        putValue(RowGainDb, c, "%.1f", meter.GetPathGainDbRaw(p));
        putValue(RowGainPct, c, "%.1f", meter.GetPathGainPercentRaw(p));
        putValue(RowSnr, c, "%.1f", meter.GetPathSnrRaw(p));
        putValue(RowTravelFwd, c, "%.1f", meter.GetForwardTravelRaw(p));
        putValue(RowTravelRev, c, "%.1f", meter.GetReverseTravelRaw(p));
        putValue(RowDeltaTime, c, "%.1f", meter.GetDeltaTimeRaw(p));
        putValue(RowVSound, c, "%.1f", meter.GetSoundVelocityRaw(p));
        putValue(RowEnvelopeFwd, c, "%.1f", meter.GetForwardEnvelopeRaw(p));
        putValue(RowEnvelopeRev, c, "%.1f", meter.GetReverseEnvelopeRaw(p));
        const bool shown = meter.IsPathShown(s, p);
        const auto mark = [shown](bool on) { return shown && on ? QStringLiteral("X") : QString(); };
        g.SetCellText(RowOutOfWater, c, mark(meter.IsPathOutOfWater(s, p)));
        g.SetCellText(RowFail, c, mark(meter.IsPathFailed(s, p)));
        g.SetCellText(RowVelocityError, c, mark(meter.IsPathVelocityError(s, p)));
        g.SetCellText(RowDetection, c,
                      !shown ? QString() : meter.IsZeroCrossing(s, p) ? QStringLiteral("ZC") : QStringLiteral("EN"));
    }

    // Unlike the live monitor, this applies neither the open-channel test nor the level enable
    // bits.
    const int levels = std::min(meter.levelCount(), 8);
    for (int i = 0; i < levels; ++i) {
        const float value = meter.GetLevelValue(i);
        putValue(RowLevel, i + 1, "%.3f", value);
        static const char* const kStatus[] = {"Good", "< minMA", "L Fail", "NG Paths", "> MaxLyr", "< Lvl Low", "S Fail"};
        const int code = meter.GetLevelStatus(i);
        // Codes 0 to 6 index the table; others, such as -1 or 7, read "Unknown" instead of
        // reaching outside it.
        g.SetCellText(RowLevelStatus, i + 1,
                      QString::fromLatin1(code >= 0 && code <= 6 ? kStatus[code] : "Unknown"));
    }
}
