#pragma once
// Small pieces the parameter dialogs of this folder build their controls
// from (widget code: included by the *_dialog.cpp files only).
#include "dialogs/dialog_fields.h"
#include "platform/host.h"
#include "widgets/dialog_controls.h"
#include "widgets/help_key.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>
#include <initializer_list>
#include <utility>
#include <optional>

namespace dlgui {

inline QPushButton* Button(const QString& text, const QString& name, QWidget* parent)
{
    return DialogButton(text, name, parent);
}

inline QRadioButton* Radio(const QString& text, const QString& name, QWidget* parent)
{
    return DialogRadio(text, name, parent);
}

inline QLineEdit* Edit(const QString& name, QWidget* parent, int width = 90)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMinimumWidth(width);
    return e;
}

inline QLabel* Label(const QString& text, QWidget* parent, const QString& name = {})
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

inline QComboBox* List(const QStringList& entries, const QString& name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(entries);
    return c;
}

inline QSpinBox* Spin(dlg::SpinRange range, const QString& name, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(range.low, range.high);
    return s;
}

// A list's entry from a stored value: none selected for a value outside it.
inline void Select(QComboBox* list, std::optional<int> entry)
{
    list->setCurrentIndex(entry && *entry < list->count() ? *entry : -1);
}

// A number's text, unless it is the "not reported" value (the edit keeps its text).
inline void Show(QLineEdit* edit, const std::optional<QString>& text)
{
    if (text)
        edit->setText(*text);
}

// A spin whose arrows do not move it: each arrow step goes to `onStep`
// (+1 or -1) and the dialog sets the position it chooses. The number itself
// is not typed.
class StepSpin : public QSpinBox {
public:
    explicit StepSpin(QWidget* parent = nullptr) : QSpinBox(parent) { lineEdit()->setReadOnly(true); }
    std::function<void(int)> onStep;
    void stepBy(int steps) override
    {
        if (onStep && steps != 0)
            onStep(steps > 0 ? 1 : -1);
    }

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

// The "?" button: the program's help at the dialog's topic.
inline QPushButton* HelpButton(const QString& topic, QWidget* parent)
{
    auto* b = Button(QStringLiteral("?"), QStringLiteral("helpButton"), parent);
    QObject::connect(b, &QPushButton::clicked, parent, [topic] { host().showHelp(topic); });
    installHelpKey(parent, topic);
    return b;
}

// The bottom row: buttons on the left, a stretch, buttons on the right.
inline QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right)
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : left)
        row->addWidget(w);
    row->addStretch();
    for (QWidget* w : right)
        row->addWidget(w);
    return row;
}

// Runs a dialog modally when it could open; true when it ended with OK.
template <class Dialog, class... Args>
bool RunModal(Args&&... args)
{
    Dialog dialog(std::forward<Args>(args)...);
    return dialog.opened() && dialog.exec() == QDialog::Accepted;
}

}  // namespace dlgui
