#pragma once
// File dialog filters arrive in the form "Text Files (*.cfg)|*.cfg||"
// (description|patterns pairs, patterns separated by ';').
#include <QString>
#include <QStringList>

// Qt's form, one entry per pair: "Text Files (*.cfg)". The patterns in the
// parentheses are the pair's own, whatever the description showed.
QStringList qtFileFilters(const QString& systemFilter);
// The same joined with ";;" for QFileDialog::setNameFilter.
QString qtFileFilter(const QString& systemFilter);
