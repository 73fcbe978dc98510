// The modem site book and the connection texts taken from the settings file:
// any file content listed and read entry by entry; phone numbers and IP
// address texts checked the way the connection dialog checks them.
#include "fuzz_support.h"

#include "link/connection_book.h"
#include "base/ip_address.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::init();
    (void)ready;
    FuzzedDataProvider in(data, size);
    const QString text = QString::fromUtf8(in.ConsumeRandomLengthString(64));
    const std::string content = in.ConsumeRemainingBytesAsString();

    if (IsDialablePhone(text)) {
        // the number goes into a modem command line: nothing that ends or splits it
        if (text.isEmpty() || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))
            || text.contains(QLatin1Char(';')))
            std::abort();
    } else {
        (void)PhoneRefusalText(text);
    }
    uint32_t address = 0;
    if (ParseIpAddress(text, address)) {
        uint32_t again = 0;
        if (!ParseIpAddress(ipAddressText(address), again) || again != address)
            std::abort();
    }

    const QString path = fuzz::scratchPath(QStringLiteral("book.set"));
    if (!fuzz::writeFile(path, QByteArray(content.data(), qsizetype(content.size()))))
        return 0;
    ConnectionBook book(path);
    const int count = book.count(1);
    const std::vector<BookEntry> listed = book.listed();
    if (int(listed.size()) > ConnectionBook::kMaxEntries)
        std::abort();
    for (int n = 0; n <= std::min(count, 4) + 1; ++n)
        (void)book.entry(n);
    return 0;
}
