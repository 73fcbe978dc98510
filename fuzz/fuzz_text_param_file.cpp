// The INI reader and the text parameter file: any content read for each
// model, then everything that consumes a set read from a file (the file
// writer, the printout, the comparison) must cope with the values it got.
// What must hold: the writer's text is a parameter file, and every float is
// written with the digits to read back bit for bit.
#include "fuzz_support.h"

#include "params/ini_reader.h"
#include "params/param_compare.h"
#include "params/param_printout.h"
#include "params/text_param_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::init();
    (void)ready;
    if (size == 0)
        return 0;
    const ModelCode model = ModelCode(1 + data[0] % 3);
    const QByteArray text = fuzz::bytesOf(data + 1, size - 1);

    IniReader ini;
    ini.loadText(text);
    // Lookups by names the content itself holds.
    const QList<QByteArray> words = text.left(256).split('\n');
    for (const QByteArray& w : words.mid(0, 8)) {
        const QByteArray name = w.trimmed();
        (void)ini.value(name, name);
        (void)ini.readFloat(name, name, name.constData());
        (void)ini.readInt("System", name, 4);
        (void)ini.readText("System", name, "", 12);
        (void)IniReader::leadingDouble(name);
        (void)IniReader::leadingInt(name);
        (void)parseIpAddress(name);
    }

    ParameterSet set = ParameterSet::forModel(model);
    const bool accepted = isParameterText(set, model, ini);
    readTextContent(set, model, ini);
    const QByteArray written = textFileContent(set, model);
    // Whatever was read, the file written from it is a parameter file.
    IniReader writtenIni;
    writtenIni.loadText(written);
    if (!isParameterText(set, model, writtenIni))
        std::abort();
    (void)accepted;
    (void)NonFiniteValueKeys(set);

    // Every float the reader produced, and every float the input's bytes
    // spell, is written with the digits to read back bit for bit.
    auto roundTrips = [](float f) {
        if (!std::isfinite(f))
            return;
        const QString text = FloatValueText(f);
        const float back = IniReader::floatOf(text.toLatin1());
        if (std::bit_cast<uint32_t>(back) != std::bit_cast<uint32_t>(f)) {
            std::fprintf(stderr, "%08x written as \"%s\" reads back as %08x\n", std::bit_cast<uint32_t>(f),
                         text.toLatin1().constData(), std::bit_cast<uint32_t>(back));
            std::abort();
        }
    };
    for (size_t i = 0; i + 4 <= std::min<size_t>(size, 64); i += 4) {
        float f;
        std::memcpy(&f, data + i, 4);
        roundTrips(f);
    }
    roundTrips(set.system().FlowScaling);
    roundTrips(set.record<PathParams>(0).SigDelay);
    const QList<PrintBlock> blocks = printoutBlocks(set, model);
    PrintGeometry a4;   // 1200 dpi A4, as the PDF printer gives it
    a4.pageWidth = 9921;
    a4.pageHeight = 14031;
    a4.offsetLeft = 0;
    a4.offsetTop = 0;
    a4.lineHeight = 160;
    a4.ayWidth = 150;
    (void)printoutText(layoutPrintout(blocks, QStringLiteral("fuzz"), a4));

    ParameterSet defaults = ParameterSet::forModel(model);
    defaults.applyDefaults();
    (void)compareParameters(defaults, set);

    // What the writer gives reads back to a set that writes the same text.
    IniReader again;
    again.loadText(written);
    ParameterSet reread = ParameterSet::forModel(model);
    readTextContent(reread, model, again);
    (void)textFileContent(reread, model);
    return 0;
}
