#pragma once
// Driving the parameter editing dialogs from tests: their controls by object
// name, typing, list choices as the operator makes them, and offline meter
// objects of each family in a fresh start folder.
#include "gui_helpers.h"

#include "base/file_utils.h"
#include "common/scripted_host.h"
#include "common/sim_process.h"
#include "common/test_env.h"
#include "link/comm_center.h"
#include "meter/c2930mb.h"
#include "meter/c2930p.h"
#include "meter/c3640.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <memory>

namespace dlgtest {

template <class T = QWidget>
T* find(QWidget* dialog, const char* name)
{
    T* w = gui::child<T>(dialog, name);
    EXPECT_NE(w, nullptr) << "no control " << name;
    return w;
}

// Clicks an enabled button with the mouse (the dialog is shown first).
inline void click(QWidget* dialog, const char* name)
{
    auto* b = find<QAbstractButton>(dialog, name);
    ASSERT_NE(b, nullptr);
    if (!dialog->isVisible())
        dialog->show();
    ASSERT_TRUE(b->isEnabled()) << name << " is disabled";
    ASSERT_TRUE(b->isVisible()) << name << " is hidden";
    // Radio buttons and check boxes take the click on their indicator.
    const bool indicator = b->inherits("QRadioButton") || b->inherits("QCheckBox");
    QTest::mouseClick(b, Qt::LeftButton, {}, indicator ? QPoint(b->height() / 2, b->height() / 2) : QPoint());
}

// Replaces an edit's text with keystrokes.
inline void type(QWidget* dialog, const char* name, const QString& text)
{
    auto* e = find<QLineEdit>(dialog, name);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->isEnabled()) << name << " is disabled";
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

inline QString text(QWidget* dialog, const char* name)
{
    if (auto* e = gui::child<QLineEdit>(dialog, name))
        return e->text();
    if (auto* l = gui::child<QLabel>(dialog, name))
        return l->text();
    ADD_FAILURE() << "no text control " << name;
    return {};
}

// Picks a list entry as the operator does (the list reports it activated).
inline void choose(QWidget* dialog, const char* name, int index)
{
    auto* c = find<QComboBox>(dialog, name);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->isEnabled()) << name << " is disabled";
    ASSERT_LT(index, c->count());
    c->setCurrentIndex(index);
    emit c->activated(index);
}

inline QStringList entries(QWidget* dialog, const char* name)
{
    QStringList out;
    if (auto* c = find<QComboBox>(dialog, name))
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
    return out;
}

// One arrow step of a spin control, from the keyboard.
inline void arrow(QWidget* dialog, const char* name, bool up)
{
    auto* s = find<QAbstractSpinBox>(dialog, name);
    ASSERT_NE(s, nullptr);
    s->setFocus();
    QTest::keyClick(s, up ? Qt::Key_Up : Qt::Key_Down);
}

inline bool enabled(QWidget* dialog, const char* name)
{
    QWidget* w = find(dialog, name);
    return w && w->isEnabled();
}

// Shown as far as the dialog is concerned (the dialog itself may not be on screen).
inline bool shown(QWidget* dialog, const char* name)
{
    QWidget* w = find(dialog, name);
    return w && !w->isHidden();
}

// An offline meter object of a family, with the start folder fresh.
struct Meter {
    CCommCenter center;
    std::unique_ptr<CMeter> meter;
    QString start;
    explicit Meter(ModelCode model, const QString& folder = testenv::freshDir(QStringLiteral("start")))
        : start(folder)
    {
        setStartFolder(start);
        if (model == ModelCode::M3640)
            meter = std::make_unique<C3640>(&center);
        else if (model == ModelCode::M2930)
            meter = std::make_unique<C2930MB>(&center);
        else
            meter = std::make_unique<C2930P>(&center);
    }
    ~Meter()
    {
        if (meter)
            meter->Disconnect();
    }
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;
    CMeter* operator->() { return meter.get(); }
    CMeter* get() { return meter.get(); }
    QString scaling() const { return start + QStringLiteral("/scaling.set"); }
    QString transducers() const { return start + QStringLiteral("/transducers.set"); }

    SystemParams sys()
    {
        SystemParams s{};
        meter->GetSystemParams(&s, sizeof s, false);
        return s;
    }
    void setSys(const SystemParams& s) { meter->SetSystemParams(&s, sizeof s, false); }
    MeterInfo info()
    {
        MeterInfo i{};
        meter->GetMeterInfo(&i, sizeof i, false);
        return i;
    }
    void setInfo(const MeterInfo& i) { meter->SetMeterInfo(&i, sizeof i, false); }
    SectionParams section(int s)
    {
        SectionParams r{};
        meter->GetSectionParams(&r, sizeof r, s, false);
        return r;
    }
    void setSection(int s, const SectionParams& r) { meter->SetSectionParams(&r, sizeof r, s, false); }
    PathParams path(int p)
    {
        PathParams r{};
        meter->GetPathParams(&r, sizeof r, p, false);
        return r;
    }
    void setPath(int p, const PathParams& r) { meter->SetPathParams(&r, sizeof r, p, false); }
    LevelParams level(int l)
    {
        LevelParams r{};
        meter->GetLevelParams(&r, sizeof r, l, false);
        return r;
    }
    void setLevel(int l, const LevelParams& r) { meter->SetLevelParams(&r, sizeof r, l, false); }
    OutputParams output(int o)
    {
        OutputParams r{};
        meter->GetOutputParams(&r, sizeof r, o, false);
        return r;
    }
    void setOutput(int o, const OutputParams& r) { meter->SetOutputParams(&r, sizeof r, o, false); }
    RelayParams relay(int r)
    {
        RelayParams x{};
        meter->GetRelayParams(&x, sizeof x, r, false);
        return x;
    }
    void setRelay(int r, const RelayParams& x) { meter->SetRelayParams(&x, sizeof x, r, false); }
    PlusParams plus()
    {
        PlusParams p{};
        meter->GetPlusParams(&p, sizeof p, false);
        return p;
    }
};

// Connects the meter object to a simulator started for its model over TCP.
inline bool connectToSim(Meter& m, SimProcess& sim, ScriptedHost& host, const QString& model)
{
    if (!sim.startTcp(model)) {
        ADD_FAILURE() << sim.error().toStdString();
        return false;
    }
    host.queueConnection(sim.tcpChoice());
    const bool ok = m->Connect();
    EXPECT_TRUE(ok) << host.messages().join('|').toStdString();
    host.clear();
    return ok;
}

template <class R>
bool same(const R& a, const R& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace dlgtest
