/*
 * Finds the shared library of a control, loads it, creates the control inside a widget and passes
 * calls and events between it and the program. create() has to succeed first: it runs findLibrary
 * and loadLibrary, resolves the library's factory function and sets onEvent as the event sink.
 * Later calls go through live(), which gives null before creation and once the widget is gone;
 * they then do nothing or return a failure or an empty result. Failures of create() are left as
 * text in m_error.
 */
#include "graphs/plotix_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QStandardPaths>
#include <QWidget>
#include <map>
#include <memory>

namespace {

// Loaded libraries stay loaded: controls they made may still be alive.
QLibrary* loadLibrary(const QString& path, QString* error)
{
    // Keyed by path, so several hosts share one loaded library. A failed load is not stored, so
    // the next create() tries the file again.
    static std::map<QString, std::unique_ptr<QLibrary>> loaded;
    auto it = loaded.find(path);
    if (it != loaded.end())
        return it->second.get();
    auto lib = std::make_unique<QLibrary>(path);
    if (!lib->load()) {
        *error = QStringLiteral("Unable to load %1: %2").arg(path, lib->errorString());
        return nullptr;
    }
    return loaded.emplace(path, std::move(lib)).first->second.get();
}

// The library named for classId in the registry file, or empty.
QString registeredLibrary(const QString& classId)
{
    QFile f(PlotixHost::registryFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString wanted = QStringLiteral("CLSID\\%1").arg(classId);
    bool inSection = false;
    // At most 1 MiB (1 << 20 bytes) is read; entries beyond that are not seen.
    const QByteArray data = f.read(1 << 20);
    for (const QByteArray& raw : data.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // Each header line switches inSection on or off, so a key counts only below a header
            // of the wanted class.
            inSection = line.mid(1, line.size() - 2).trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
            continue;
        }
        // The line is split at its first '=', so a path may itself contain one; eq > 0 leaves out
        // lines with nothing before the sign. The first matching entry wins, even if its value is
        // empty.
        const qsizetype eq = line.indexOf(u'=');
        if (inSection && eq > 0 && line.left(eq).trimmed().compare(u"InprocServer32", Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

}  // namespace

PlotixHost::PlotixHost(QObject* parent) : QObject(parent) {}

PlotixHost::~PlotixHost()
{
    // The sink goes before the release, so the control cannot call onEvent with a host that is
    // being destroyed. If the widget has already been deleted, live() is null and the control is
    // not touched.
    if (plotix::Control* c = live()) {
        c->setEventSink(nullptr, nullptr);
        c->release();
    }
}

QString PlotixHost::registryFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/plotix/registry.ini");
}

QString PlotixHost::findLibrary(const QString& classId, QString* why)
{
    QStringList looked;
    const QString registered = registeredLibrary(classId);
    if (!registered.isEmpty()) {
        // Only an absolute path to an existing file: a bare name would make
        // the loader search its own folders for whatever carries that name.
        const QFileInfo fi(registered);
        if (fi.isAbsolute() && fi.isFile())
            return fi.absoluteFilePath();
        // A registered path that fails the test does not end the search: it is noted for `why` and
        // the fixed places are tried next.
        looked << QStringLiteral("%1 (registered, %2)")
                      .arg(registered, fi.isAbsolute() ? QStringLiteral("missing") : QStringLiteral("not an absolute path"));
    } else {
        looked << QStringLiteral("no registry entry for %1 in %2").arg(classId, registryFilePath());
    }
    // Beside the program in the build tree; in the program's own library
    // folder once installed.
    const QDir bin(QCoreApplication::applicationDirPath());
    for (const QString& candidate : {bin.filePath(QStringLiteral("libplotix.so")),
                                     bin.filePath(QStringLiteral("../lib/pelion32/libplotix.so"))}) {
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
        looked << QDir::cleanPath(candidate);
    }
    if (why)
        *why = looked.join(QStringLiteral("; "));
    return {};
}

bool PlotixHost::create(QWidget* parent, const QString& classId)
{
    // isCreated() also needs the widget, so a host whose widget was deleted may create a control
    // again.
    if (isCreated()) {
        m_error = QStringLiteral("The control has been created already");
        return false;
    }
    QString why;
    const QString path = findLibrary(classId, &why);
    if (path.isEmpty()) {
        m_error = QStringLiteral("The control %1 is not registered: %2").arg(classId, why);
        return false;
    }
    QLibrary* lib = loadLibrary(path, &m_error);
    if (!lib)
        return false;
    auto create = reinterpret_cast<plotix::CreateControlFn>(lib->resolve(plotix::kCreateControlSymbol));
    if (!create) {
        m_error = QStringLiteral("%1 is not a control library").arg(path);
        return false;
    }
    const QByteArray id = classId.toLatin1();
    plotix::Control* control = create(id.constData(), parent, plotix::kApiVersion);
    if (!control) {
        m_error = QStringLiteral("%1 does not provide the control %2").arg(path, classId);
        return false;
    }
    // These members change only once a control exists, so a failed first create() leaves the host
    // without one and only m_error tells of the attempt.
    m_control = control;
    m_widget = control->widget();
    m_libraryPath = path;
    m_control->setEventSink(&PlotixHost::onEvent, this);
    m_error.clear();
    return true;
}

void PlotixHost::onEvent(void* context, int eventDispid)
{
    auto* self = static_cast<PlotixHost*>(context);
    // An event goes out as controlEvent first; a right click then also as rightButtonClick.
    emit self->controlEvent(eventDispid);
    if (eventDispid == plotix::DISPID_RightButtonClick)
        emit self->rightButtonClick();
}

plotix::Status PlotixHost::invoke(int dispid, plotix::InvokeKind kind, const std::vector<plotix::Variant>& args,
                                  plotix::Variant* result)
{
    plotix::Control* c = live();
    if (!c)
        return plotix::Status::NoControl;
    return c->invoke(dispid, kind, args, result);
}

plotix::Variant PlotixHost::get(int dispid, const std::vector<plotix::Variant>& index)
{
    plotix::Variant v;
    // On failure a fresh variant is returned instead of v, so nothing a failed call may have
    // written gets out.
    if (invoke(dispid, plotix::InvokeKind::PropertyGet, index, &v) != plotix::Status::Ok)
        return {};
    return v;
}

bool PlotixHost::put(int dispid, const plotix::Variant& value)
{
    return invoke(dispid, plotix::InvokeKind::PropertyPut, {value}) == plotix::Status::Ok;
}

bool PlotixHost::put(int dispid, const plotix::Variant& index, const plotix::Variant& value)
{
    // The index goes before the value in the argument list.
    return invoke(dispid, plotix::InvokeKind::PropertyPut, {index, value}) == plotix::Status::Ok;
}

plotix::Variant PlotixHost::call(int dispid, const std::vector<plotix::Variant>& args)
{
    plotix::Variant v;
    if (invoke(dispid, plotix::InvokeKind::Method, args, &v) != plotix::Status::Ok)
        return {};
    return v;
}

plotix::PropertyBag PlotixHost::saveProperties() const
{
    plotix::Control* c = live();
    return c ? c->saveProperties() : plotix::PropertyBag{};
}

bool PlotixHost::loadProperties(const plotix::PropertyBag& bag)
{
    plotix::Control* c = live();
    return c && c->loadProperties(bag);
}

void PlotixHost::resetProperties()
{
    if (plotix::Control* c = live())
        c->resetProperties();
}

bool PlotixHost::isModified() const
{
    plotix::Control* c = live();
    return c && c->isModified();
}

void PlotixHost::showPropertyPage()
{
    if (plotix::Control* c = live())
        c->showPropertyPage();
}
