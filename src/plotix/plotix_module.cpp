// The exported entry points of libplotix.so: control creation by class
// identifier, self-registration and unloading.
#include "plotix/plotix_api.h"
#include "plotix/plotix_ctrl.h"
#include "plotix/plotix_registry.h"

#include <QFileInfo>
#include <QWidget>
#include <cstring>
#include <dlfcn.h>

// C linkage leaves the names unmangled so that a loader can resolve them by plain string, and
// default visibility keeps them exported even in a build that hides symbols.
#define PLOTIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Asks the dynamic linker which loaded file contains this very function, so the answer is the
// library's path and not the host program's. Empty when the lookup fails.
QString modulePath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&modulePath), &info) || !info.dli_fname)
        return {};
    // The linker may report a relative path; making it absolute keeps the registered entry valid
    // when a later process starts in another folder.
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

QString controlSection() { return QStringLiteral("CLSID\\%1").arg(QLatin1String(plotix::kControlClassId)); }
QString pageSection() { return QStringLiteral("CLSID\\%1").arg(QLatin1String(plotix::kPropPageClassId)); }
QString typeLibSection() { return QStringLiteral("TypeLib\\%1\\1.0").arg(QLatin1String(plotix::kLibraryId)); }

// The sections that registering replaces and unregistering removes. Every section added in
// DllRegisterServer has to be named here, or it would be duplicated by each new registration and
// survive unregistering.
QStringList ourSections()
{
    return {controlSection(), pageSection(), typeLibSection(), QLatin1String(plotix::kControlProgId),
            QLatin1String(plotix::kPropPageProgId)};
}

}  // namespace

// Returns null unless both the version and the identifier match exactly. The identifier comparison
// is case-sensitive, unlike the section lookups.
PLOTIX_EXPORT plotix::Control* PlotixCreateControl(const char* classId, QWidget* parent, int apiVersion)
{
    if (apiVersion != plotix::kApiVersion || !classId || std::strcmp(classId, plotix::kControlClassId) != 0)
        return nullptr;
    return new plotix::CPlotixCtrl(parent);
}

PLOTIX_EXPORT std::int32_t DllRegisterServer()
{
    using plotix::RegistrySection;
    const QString lib = modulePath();
    if (lib.isEmpty())
        return plotix::kRegTypeLibFailed;  // the type library lives in this module
    const QString clsid = QLatin1String(plotix::kControlClassId);
    const QString page = QLatin1String(plotix::kPropPageClassId);
    std::vector<RegistrySection> add = {
        {typeLibSection(),
         {{"Name", "PLOTIXLib"}, {"HelpString", "Plotix ActiveX Control module"}, {"Locale", "0x409"},
          {"HelpFile", "Plotix.hlp"}, {"Path", lib}}},
        {controlSection(),
         {{"Name", "Plotix Control"}, {"ProgID", plotix::kControlProgId}, {"InprocServer32", lib},
          {"ThreadingModel", "Apartment"}, {"MiscStatus", "131473"}, {"ToolboxBitmap32", lib + ",1"},
          {"TypeLib", plotix::kLibraryId}, {"Version", "1.0"}, {"Control", "1"}}},
        {QLatin1String(plotix::kControlProgId), {{"Name", "Plotix Control"}, {"CLSID", clsid}}},
        {pageSection(), {{"Name", "Plotix Property Page"}, {"InprocServer32", lib}, {"ThreadingModel", "Apartment"}}},
        {QLatin1String(plotix::kPropPageProgId), {{"Name", "Plotix Property Page"}, {"CLSID", page}}},
    };
    // Old sections are dropped and new ones added in one write, so registering again, even from
    // another folder, replaces the entries.
    if (!plotix::UpdateRegistry(plotix::RegistryFilePath(), ourSections(), add))
        return plotix::kRegClassFailed;
    return plotix::kRegOk;
}

// The type library section serves as the sign of a registration: without it nothing is written, so
// a second call in a row returns kRegTypeLibFailed.
PLOTIX_EXPORT std::int32_t DllUnregisterServer()
{
    const QString path = plotix::RegistryFilePath();
    const auto sections = plotix::ReadRegistry(path);
    // Ignores case as UpdateRegistry does, so both agree on which sections are present.
    auto has = [&](const QString& name) {
        for (const auto& s : sections)
            if (s.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!has(typeLibSection()))
        return plotix::kRegTypeLibFailed;
    // With nothing to add, this only removes.
    if (!plotix::UpdateRegistry(path, ourSections(), {}))
        return plotix::kRegClassFailed;
    return plotix::kRegOk;
}

// Controls may outlive any one container's interest; the library stays loaded.
PLOTIX_EXPORT std::int32_t DllCanUnloadNow() { return 1; /* S_FALSE */ }
