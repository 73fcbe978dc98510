#pragma once
// Driving modal dialogs from a test: the action runs as soon as a modal
// dialog other than `outer` is up (checked from the event loop), then the
// dialog's own exec() returns when the action closes it. Actions still
// waiting when a test ends fail that test and are dropped.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace gui {

inline std::vector<QPointer<QTimer>>& pendingModals()
{
    static std::vector<QPointer<QTimer>> timers;
    return timers;
}

class ModalCheck : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        int left = 0;
        for (auto& t : pendingModals())
            if (t) {
                left += t->isActive() ? 1 : 0;
                delete t.data();
            }
        pendingModals().clear();
        if (left)
            ADD_FAILURE() << left << " expected modal dialog(s) never came up";
    }
};

inline void installModalCheck()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        testing::UnitTest::GetInstance()->listeners().Append(new ModalCheck);
    }
}

inline void onNextModal(std::function<void(QDialog*)> action, QWidget* outer = nullptr)
{
    installModalCheck();
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QPointer<QWidget> outerGuard(outer);
    auto act = std::make_shared<std::function<void(QDialog*)>>(std::move(action));
    QObject::connect(timer, &QTimer::timeout, timer, [timer, outerGuard, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == outerGuard.data() || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        (*act)(dialog);
    });
    pendingModals().push_back(timer);
    timer->start();
}

template <class T>
T* child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QString::fromLatin1(name));
}

}
