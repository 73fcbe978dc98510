#pragma once
// "Set Volume": writes new totalized volumes into the chosen sections of the
// connected meter.
#include <QDialog>
#include <array>

class CMeter;
class QCheckBox;
class QLineEdit;

class CVolSet : public QDialog {
    Q_OBJECT
public:
    CVolSet(CMeter* meter, QWidget* parent = nullptr);
    bool opened() const { return m_opened; }
    static void run(CMeter* meter, QWidget* parent);

    void accept() override;

private:
    CMeter* m_meter = nullptr;
    bool m_opened = false;
    std::array<QCheckBox*, 5> m_boxes{};
    std::array<QLineEdit*, 5> m_values{};
};
