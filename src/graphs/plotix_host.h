// The container side of the Plotix control: finds the library registered
// for a class identifier (or the one beside the program), loads it, creates
// the control inside a parent widget and talks to it by dispatch id.
#pragma once
#include "plotix/plotix_api.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class PlotixHost : public QObject {
    Q_OBJECT
public:
    explicit PlotixHost(QObject* parent = nullptr);
    ~PlotixHost() override;

    // <config>/plotix/registry.ini
    static QString registryFilePath();
    // The library for classId: the registry entry when it names an existing
    // absolute path, else libplotix.so beside the program, else the one in
    // <program>/../lib/pelion32. Empty when none exists; `why` then says what
    // was looked at.
    static QString findLibrary(const QString& classId, QString* why = nullptr);

    // Creates the control as a child of parent. False with errorString() set
    // when the library is missing, does not load or refuses the class.
    bool create(QWidget* parent, const QString& classId = QLatin1String(plotix::kControlClassId));
    bool isCreated() const { return m_widget && m_control; }
    QWidget* widget() const { return m_widget; }
    QString errorString() const { return m_error; }
    QString libraryPath() const { return m_libraryPath; }

    plotix::Status invoke(int dispid, plotix::InvokeKind kind, const std::vector<plotix::Variant>& args = {},
                          plotix::Variant* result = nullptr);
    // Shorthands; a failed call gives an empty variant or false.
    plotix::Variant get(int dispid, const std::vector<plotix::Variant>& index = {});
    bool put(int dispid, const plotix::Variant& value);
    bool put(int dispid, const plotix::Variant& index, const plotix::Variant& value);
    plotix::Variant call(int dispid, const std::vector<plotix::Variant>& args = {});

    plotix::PropertyBag saveProperties() const;
    bool loadProperties(const plotix::PropertyBag& bag);
    void resetProperties();
    bool isModified() const;
    void showPropertyPage();

signals:
    // Any event of the control, by its event dispatch id.
    void controlEvent(int eventDispid);
    void rightButtonClick();

private:
    static void onEvent(void* context, int eventDispid);
    plotix::Control* live() const { return m_widget ? m_control : nullptr; }

    plotix::Control* m_control = nullptr;
    QPointer<QWidget> m_widget;
    QString m_error;
    QString m_libraryPath;
};
