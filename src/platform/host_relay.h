#pragma once
// A host that passes everything on to another one; a wrapper that watches
// some calls (messages, answers) overrides only those, so a call added to
// Host later reaches the real host through every wrapper.
#include "platform/host.h"

class HostRelay : public Host {
public:
    explicit HostRelay(Host& inner) : m_inner(inner) {}

    void message(const QString& text) override { m_inner.message(text); }
    bool askYesNo(const QString& text) override { return m_inner.askYesNo(text); }
    void setStatusText(const QString& text) override { m_inner.setStatusText(text); }
    bool chooseOpenFile(const FileChoice& r, QString& path) override { return m_inner.chooseOpenFile(r, path); }
    bool chooseSaveFile(const FileChoice& r, QString& path) override { return m_inner.chooseSaveFile(r, path); }
    bool chooseFolder(const QString& title, QString& path) override { return m_inner.chooseFolder(title, path); }
    bool chooseConnection(ConnectionChoice& choice) override { return m_inner.chooseConnection(choice); }
    void showHelp(const QString& topic) override { m_inner.showHelp(topic); }
    void showProgress(const std::vector<ProgressFrame>& frames) override { m_inner.showProgress(frames); }
    void reportCancelled(const QString& text) override { m_inner.reportCancelled(text); }
    QObject* dialogParent() override { return m_inner.dialogParent(); }

protected:
    Host& inner() const { return m_inner; }

private:
    Host& m_inner;
};
