#pragma once
// The main window's client area: the background picture, stretched over
// the whole area, or the dark blue brush when there is no picture.
#include <QImage>
#include <QWidget>

class CChildView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kPictureName = "Wallpaper - Background 3 (25% Scale).png";

    explicit CChildView(const QString& startFolder, QWidget* parent = nullptr);
    bool hasPicture() const { return !m_picture.isNull(); }
    static QColor backgroundColor() { return QColor(0, 0, 127); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};
