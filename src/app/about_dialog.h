#pragma once
// "About Pelion32": the program's name, version and the Qt version.
#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    static QString versionText();
};
