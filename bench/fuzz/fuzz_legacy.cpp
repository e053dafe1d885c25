/*
 * A libFuzzer driver for the legacy settings converter. Initialization may write two seed files
 * built by legacyIni and end the process. Each input is handed to LegacyProject::convert with a
 * fixed canvas of 1300 by 740. An empty result is accepted. A non-empty result must parse as a
 * settings document, or require aborts the process.
 */
#include "fuzzsetup.h"
#include "legacyproject.h"
#include "projectmanager.h"
#include "projectpane.h"

#include <QDomDocument>

#include <cstdint>

// The legacy settings file "setting.ini": each input is converted into a
// settings document, which the project reader must then take.

namespace {

QByteArray legacyIni(int blocks)
{
    QStringList lines;
    for (int i = 0; i < 24; ++i)
        lines << QString("h%1").arg(i);
    lines[19] = "720";
    lines[20] = "1280";
    lines[21] = "music.mp3";
    lines[22] = "-";
    // This character joins several values inside one line, as in "Hello§world".
    const QString part(QChar(0x00A7));
    for (int b = 0; b < blocks; ++b) {
        QStringList block;
        for (int i = 0; i < 34; ++i)
            block << QString("b%1").arg(i);
        block[1] = b == 2 ? "f.svg" + part + "c.mp4" + part + "1" + part + "1000" + part + "1"
                          : "star.svg";
        block[6] = "300";
        block[7] = "200";
        // Block 0 gets "1", block 1 gets "2" and block 2 gets "3". Any block past 2 also gets "1".
        block[8] = b == 2 ? "3" : b == 1 ? "2" : "1";
        block[13] = b == 0 ? "1" : "0";
        block[14] = "2";
        block[19] = "3000" + part + "700";
        block[27] = b == 1 ? "DejaVu Sans" : "-";
        block[28] = "36";
        block[30] = b == 1 ? "Hello" + part + "world" : "-";
        lines << block;
        if (b == 1)
            lines << "#";
    }
    return lines.join("\r\n").toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSetup::start(*argc, *argv, [](const QString& seeds) {
        FuzzSetup::writeSeed(seeds, "header.ini", legacyIni(0));
        FuzzSetup::writeSeed(seeds, "three-items.ini", legacyIni(3));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // This wraps the fuzzer's buffer without copying it, and the buffer lives for this whole call.
    const QByteArray ini = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const LegacyCanvas canvas{QString(), ProjectPane::defaultDrawHand(),
                              ProjectPane::defaultDragHand(), "#FFFFFF", QSize(1300, 740)};
    const QByteArray xml = LegacyProject::convert(ini, canvas, qint64(1) << 30);
    if (xml.isEmpty())
        return 0;
    // Whatever the legacy file held, the converter writes a document that
    // the project reader takes.
    QDomDocument document;
    FuzzSetup::require(ProjectManager::parseSettingsDocument(xml, document));
    return 0;
}
