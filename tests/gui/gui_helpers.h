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

namespace gui {

// A run of modal dialogs answered in order: each new modal dialog that comes
// up takes the next step. A dialog with no step left is rejected and fails
// the test.
class ModalScript {
public:
    using Step = std::function<void(QDialog*)>;
    ModalScript()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    ~ModalScript()
    {
        if (m_next < m_steps.size())
            ADD_FAILURE() << (m_steps.size() - m_next) << " scripted dialog(s) never came up";
    }
    void then(Step step) { m_steps.push_back(std::move(step)); }
    // Titles (or message texts) of the dialogs seen, in order.
    const std::vector<QString>& seen() const { return m_seen; }

private:
    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog == m_current)
            return;
        m_current = dialog;
        m_seen.push_back(dialog->windowTitle());
        if (m_next >= m_steps.size()) {
            ADD_FAILURE() << "unexpected dialog: " << dialog->windowTitle().toStdString();
            dialog->reject();
            return;
        }
        m_steps[m_next++](dialog);
    }

    QTimer m_timer;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    QPointer<QDialog> m_current;
    std::vector<QString> m_seen;
};

}
