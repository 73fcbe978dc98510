#pragma once
// "Flowmeter Selection": which meter family to work with.
#include <QDialog>

class QComboBox;

class CModelSelection : public QDialog {
    Q_OBJECT
public:
    explicit CModelSelection(QWidget* parent = nullptr);
    // The list position the operator chose (0 "None" ... 3 "2930+ Series");
    // 0 unless the selection was changed.
    int modelCode() const { return m_model; }

    // Runs the dialog; the model code on OK, 0 on Cancel.
    static int choose(QWidget* parent);

private:
    QComboBox* m_list;
    int m_model = 0;
};
