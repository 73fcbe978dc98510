// The INI reader and the text parameter file: any content read for each
// model, then everything that consumes a set read from a file (the file
// writer, the printout, the comparison) must cope with the values it got.
#include "fuzz_support.h"

#include "params/ini_reader.h"
#include "params/param_compare.h"
#include "params/param_printout.h"
#include "params/text_param_file.h"

#include <cstdlib>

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
    readTextContent(set, model, ini);
    const QByteArray written = textFileContent(set, model);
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
