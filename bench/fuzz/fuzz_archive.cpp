/*
 * A libFuzzer driver for the project archive unpacker. Initialization starts the application
 * through FuzzSetup, which may instead write two seed archives and end the process. Otherwise it
 * fixes the path each input is written to. Each input's raw bytes go to that path and are then
 * unpacked into a new temporary folder.
 */
#include "fuzzsetup.h"
#include "utils.h"

#include <QTemporaryDir>

#include <zipios++/zipoutputstream.h>

#include <cstdint>
#include <sstream>

// The project archive reader: each input is a file unpacked into a folder of
// its own beside the working folder, as an open does.

namespace {

QString archivePath;

// Builds a zip archive in memory from name and content pairs, with entries in list order.
QByteArray zipOf(const QList<QPair<QString, QByteArray>>& entries)
{
    std::ostringstream bytes;
    {
        zipios::ZipOutputStream zip(bytes);
        for (const auto& entry : entries) {
            zip.putNextEntry(entry.first.toStdString());
            zip.write(entry.second.constData(), entry.second.size());
        }
        zip.setComment("");
        zip.close();
    }
    const std::string out = bytes.str();
    return QByteArray(out.data(), int(out.size()));
}

void writeSeeds(const QString& folder)
{
    const QByteArray settings = "<root><version>3.0.0</version><canvassettings/><slide><items>"
                                "<item type=\"1\"><svgpath>star.svg</svgpath></item>"
                                "</items></slide></root>";
    FuzzSetup::writeSeed(folder, "project.scb3",
                         zipOf({{"settings.xml", settings}, {"star.svg", FuzzSetup::starSvg()}}));
    // The entries here are a folder, a file inside it, a name that climbs out with "../", and one
    // 3000-byte file.
    FuzzSetup::writeSeed(folder, "folders.scb3",
                         zipOf({{"media/", QByteArray()}, {"media/a.txt", "a"}, {"../b.txt", "b"},
                                {"a.txt", QByteArray(3000, 'x')}}));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSetup::start(*argc, *argv, writeSeeds);
    // Set only after start, because start ends the process when seeds are requested.
    archivePath = TEMP_WORK_PATH + "input.scb3";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QFile archive(archivePath);
    // Truncate keeps a shorter input from keeping the tail of the previous one. A file that cannot
    // be opened skips the input.
    if (!archive.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    archive.write(reinterpret_cast<const char*>(data), qint64(size));
    archive.close();
    // The folder and whatever the unpacking put in it are removed when this object goes out of
    // scope at return.
    QTemporaryDir folder(Utils::besideWorkingFolder());
    if (!folder.isValid())
        return 0;
    Utils::UnarchiveZipios(archivePath, folder.path());
    return 0;
}
