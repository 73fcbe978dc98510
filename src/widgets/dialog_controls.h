#pragma once
// Dialog controls made the way every dialog here makes them: named for the
// tests, and buttons that do not turn themselves into the default.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

inline QPushButton* DialogButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

inline QRadioButton* DialogRadio(const QString& text, const QString& name, QWidget* parent)
{
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(name);
    return r;
}

inline QCheckBox* DialogCheck(const QString& text, const QString& name, QWidget* parent)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}
