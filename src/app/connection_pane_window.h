#pragma once
// The status bar's connection pane: which meter family, over which link,
// with which meter id, or "not connected". The text comes from
// ConnectionPaneText; the main window refreshes it after every command.
#include <QLabel>

class CPelion32App;

class CConnectionPane : public QLabel {
    Q_OBJECT
public:
    explicit CConnectionPane(QWidget* parent = nullptr);
    void refresh(const CPelion32App& app);
};
