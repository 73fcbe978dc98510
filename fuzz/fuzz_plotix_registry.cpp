// The control registry file (class identifier -> library): any content read,
// then one section replaced. The section written is there afterwards, once,
// with its entries, and no other section is lost.
#include "fuzz_support.h"

#include "plotix/plotix_registry.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

namespace {

int sectionsNamed(const std::vector<plotix::RegistrySection>& all, const QString& name)
{
    int n = 0;
    for (const auto& s : all)
        n += s.name.compare(name, Qt::CaseInsensitive) == 0;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::init();
    (void)ready;
    const QString path = fuzz::scratchPath(QStringLiteral("registry.ini"));
    if (!fuzz::writeFile(path, fuzz::bytesOf(data, size)))
        return 0;
    const std::vector<plotix::RegistrySection> before = plotix::ReadRegistry(path);

    const QString name = QStringLiteral("{6C2D1B9A-0000-4000-8000-00000000F022}");
    plotix::RegistrySection mine{name, {{QStringLiteral("Library"), QStringLiteral("/opt/pelion/libplotix.so")}}};
    if (!plotix::UpdateRegistry(path, {name}, {mine}))
        return 0;
    const std::vector<plotix::RegistrySection> after = plotix::ReadRegistry(path);
    if (sectionsNamed(after, name) != 1)
        std::abort();
    for (const auto& s : after) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0 && s.entries != mine.entries)
            std::abort();
    }
    for (const auto& s : before) {
        if (!s.name.isEmpty() && s.name.compare(name, Qt::CaseInsensitive) != 0 && sectionsNamed(after, s.name) == 0)
            std::abort();   // an unrelated section went missing
    }
    return 0;
}
