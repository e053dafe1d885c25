/*
 * Checks Utils::ArchiveZipios and Utils::UnarchiveZipios against the ZipTools helpers, which list,
 * read and verify archives independently. ArchiveZipios packs named working-folder files into a
 * flat zip, and UnarchiveZipios unpacks one into the working folder. Every test starts from a
 * cleared temp area through init, and cleanup requires the process's current directory to be where
 * initTestCase found it. Archives come from ArchiveZipios itself, from ZipTools::write with chosen
 * entry names, from ZipTools::writeDamaged with a named fault, or byte by byte from base64. Each
 * case compares the return code (0 or -1), the working folder's names and contents, temp-tree
 * snapshots and captured error text.
 */
#include "filesizelimit.h"
#include "stderrcapture.h"
#include "utils.h"
#include "workingfiles.h"
#include "ziptools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace WorkingFiles;

// The project archive: working-folder files packed flat into a zip and
// unpacked into the working folder, checked with the unzip program.
class TestProjectArchive : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Set once in initTestCase; cleanup compares the current directory with it after every test,
    // so a test that leaves early on a failed check is still covered.
    QString startDir;

    // A picture for the damaged archives to carry: a few kilobytes of SVG
    // text that deflate cannot make trivial.
    static QByteArray picture()
    {
        // The generator is seeded with a fixed 7, so every call yields the same bytes; tests call
        // it a second time to compare with the unpacked star.svg.
        QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"160\">";
        QRandomGenerator random(7);
        for (int i = 0; i < 120; ++i)
            svg += QString("<path d=\"M%1 %2 L%3 %4\" stroke=\"black\"/>")
                       .arg(random.bounded(200))
                       .arg(random.bounded(160))
                       .arg(random.bounded(200))
                       .arg(random.bounded(160))
                       .toUtf8();
        return svg + "</svg>";
    }
    static QStringList workingFiles()
    {
        // Only plain files directly in the working folder, hidden ones included, sorted by name. A
        // folder made by an entry would not appear here, which is why
        // unpacksOnlyIntoTheWorkingFolder also compares tree snapshots.
        return QDir(TEMP_WORK_PATH).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Every file and folder below a folder, as relative paths.
    static QStringList tree(const QString& root)
    {
        QStringList paths;
        // Walks every level below root, and each path is made relative to root so that two
        // snapshots taken at different times compare as plain lists.
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << QDir(root).relativeFilePath(it.next());
        // QDirIterator gives no set order, so the list is sorted before two snapshots are
        // compared.
        paths.sort();
        return paths;
    }

private slots:
    void initTestCase()
    {
        // dir holds archives written outside the working folder, so unpacking and clearTemp leave
        // them where they are.
        QVERIFY(dir.isValid());
        startDir = QDir::currentPath();
    }

    // Each test begins with an empty working folder; the workingFiles() checks depend on that.
    void init() { Utils::clearTemp(); }

    // Neither operation moves the process's current directory, on any way out.
    void cleanup() { QCOMPARE(QDir::currentPath(), startDir); }

    void packsTheListedFilesFlat()
    {
        // QMap keeps its keys sorted, so files.keys() is the name-ordered list that the archive
        // listing and workingFiles() are compared with.
        const QMap<QString, QByteArray> files{
            {"settings.xml", "<root/>\n"},
            {"element-1.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
            {"element-2.mp3", randomBytes(50000, 1)},
            {"name with space #1.png", randomBytes(3000, 2)},
        };
        for (auto it = files.begin(); it != files.end(); ++it)
            QVERIFY(put(it.key(), it.value()));
        // Beside the working folder: a name leading there must not reach it.
        QFile outside(TEMP_WORK_PATH + "../outside.txt");
        // outside.txt sits one level above the working folder; the list below names it as
        // ../outside.txt, and the archive must not take it in.
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.close();

        const QString archive = dir.filePath("flat.scb3");
        // Beside the four real files, the list holds a duplicate, a name with no file, a name
        // leading out of the working folder and an empty name. The archive still comes back as
        // exactly the four files, each once, and the call returns 0.
        const QList<QString> list{"settings.xml", "element-1.svg", "element-2.mp3",
                                  "element-1.svg", "missing.png", "../outside.txt", "",
                                  "name with space #1.png"};
        // A snapshot of the whole temp tree before archiving, to show that staging leaves nothing
        // behind.
        const QStringList tempBefore = tree(QDir::tempPath());
        QCOMPARE(Utils::ArchiveZipios(list, archive), 0);
        // Staged where no entry of an archive can land, and nothing of it stays.
        QStringList tempAfter = tree(QDir::tempPath());
        // The finished archive is the only expected newcomer, so removeOne drops its relative
        // path. When dir lies outside the temp path, that path starts with .. and nothing is
        // removed.
        tempAfter.removeOne(QDir(QDir::tempPath()).relativeFilePath(archive));
        QCOMPARE(tempAfter, tempBefore);

        QCOMPARE(ZipTools::list(archive), QStringList(files.keys()));
        // ZipTools::verify checks the archive without going through the code under test.
        QVERIFY(ZipTools::verify(archive));
        for (auto it = files.begin(); it != files.end(); ++it)
            QCOMPARE(ZipTools::read(archive, it.key()), it.value());

        // And back: every entry into the working folder as it was.
        Utils::clearTemp();
        // The working folder was just cleared, so everything now in it comes from the archive.
        QCOMPARE(Utils::UnarchiveZipios(archive), 0);
        QCOMPARE(workingFiles(), QStringList(files.keys()));
        for (auto it = files.begin(); it != files.end(); ++it)
            QCOMPARE(contents(TEMP_WORK_PATH + it.key()), it.value());
        // Removed here because it lies beside the working folder rather than in it.
        QFile::remove(TEMP_WORK_PATH + "../outside.txt");
    }

    void replacesAnEarlierFile_data()
    {
        // true writes a real earlier archive holding b.png; false leaves 200000 random bytes that
        // are no zip under the same name.
        QTest::addColumn<bool>("earlierArchive");
        QTest::newRow("an earlier archive with one more picture") << true;
        QTest::newRow("an earlier file that is no archive") << false;
    }

    void replacesAnEarlierFile()
    {
        QFETCH(bool, earlierArchive);
        QVERIFY(put("settings.xml", "<root/>"));
        QVERIFY(put("a.png", randomBytes(20000, 3)));
        QVERIFY(put("b.png", randomBytes(20000, 4)));
        QTemporaryDir target;
        const QString archive = target.filePath("project.scb3");
        if (earlierArchive) {
            // The earlier archive holds three entries, including b.png, which the next write
            // leaves out.
            QCOMPARE(Utils::ArchiveZipios({"settings.xml", "a.png", "b.png"}, archive), 0);
            QCOMPARE(ZipTools::list(archive), (QStringList{"a.png", "b.png", "settings.xml"}));
        } else {
            QFile earlier(archive);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write(randomBytes(200000, 5));
        }

        // The listing holds only the two names given, so nothing of the earlier file, archive or
        // not, is carried into the new one.
        QCOMPARE(Utils::ArchiveZipios({"settings.xml", "a.png"}, archive), 0);
        QCOMPARE(ZipTools::list(archive), (QStringList{"a.png", "settings.xml"}));
        QVERIFY(ZipTools::verify(archive));
        // Nothing left beside it from the writing.
        QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"project.scb3"});
    }

    void unpacksOnlyIntoTheWorkingFolder_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("expected");
        // true for rows where the error text must report an entry that could not be read; in the
        // other rows that line must be absent.
        QTest::addColumn<bool>("errorLine");
        // Only the part after the last slash is used, so media/picture.jpg becomes picture.jpg.
        QTest::newRow("an entry in a folder lands flat")
            << QStringList{"media/picture.jpg"} << QStringList{"picture.jpg"} << false;
        QTest::newRow("parent-folder steps")
            << QStringList{"../x.mp3", "../../../../x2.mp3"} << QStringList{"x.mp3", "x2.mp3"}
            << false;
        QTest::newRow("an absolute path")
            << QStringList{dir.filePath("abs/y.png")} << QStringList{"y.png"} << false;
        // dir/ and ./ end with a slash and carry no data, and ., .., a/.. name no file, so
        // keep.txt is the only file written.
        QTest::newRow("folders and dot names are passed over")
            << QStringList{"dir/", "./", ".", "..", "a/..", "keep.txt"} << QStringList{"keep.txt"}
            << true;
        // The backslash is not taken as a separator, so the whole name is passed over rather than
        // reduced to w.mp3.
        QTest::newRow("a backslash name is passed over")
            << QStringList{"..\\w.mp3"} << QStringList{} << true;
        // lastData is keyed by the name after the last slash, so it keeps the data of
        // two/same.txt, and the unpacked file must hold exactly that.
        QTest::newRow("the same file name twice: the later wins")
            << QStringList{"one/same.txt", "two/same.txt"} << QStringList{"same.txt"} << false;
    }

    void unpacksOnlyIntoTheWorkingFolder()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, expected);
        QFETCH(bool, errorLine);
        QList<ZipTools::Entry> zipEntries;
        QMap<QString, QByteArray> lastData;
        for (const QString& name : entries) {
            // An entry ending in a slash is a folder entry and gets no data. Every other entry
            // holds text naming itself, so a file can be traced back to the entry that wrote it.
            const QByteArray data = name.endsWith('/') ? QByteArray() : "data of " + name.toUtf8();
            zipEntries << ZipTools::Entry(name, data);
            // section('/', -1) keeps the part after the last slash: ../x.mp3 gives x.mp3, and a
            // name without a slash, such as ..\w.mp3, stays whole.
            lastData[name.section('/', -1)] = data;
        }
        QTemporaryDir archiveDir;
        const QString archive = archiveDir.filePath("hostile.scb3");
        ZipTools::write(archive, zipEntries);

        const QString temp = QDir::tempPath();
        // Taken before unpacking; afterwards the tree may differ from it only by the expected
        // files.
        const QStringList tempBefore = tree(temp);
        FdCapture err;
        // Entries that are passed over do not make the unpack fail: it still returns 0.
        QCOMPARE(Utils::UnarchiveZipios(archive), 0);
        const QByteArray errors = err.text();

        QCOMPARE(workingFiles(), expected);
        for (const QString& name : expected)
            QCOMPARE(contents(TEMP_WORK_PATH + name), lastData.value(name));
        QStringList added = tree(temp);
        // Removing the expected files' paths must give back the earlier snapshot, showing that no
        // file or folder landed anywhere else under temp.
        for (const QString& name : expected)
            added.removeOne(QDir(temp).relativeFilePath(TEMP_WORK_PATH + name));
        QCOMPARE(added, tempBefore);
        // Nor beside the current directory, which other tests share.
        for (const QString& name : lastData.keys()) {
            // Only names accepted by Utils::isBareFileName are looked for beside the current
            // directory and one level above it.
            if (Utils::isBareFileName(name)) {
                QVERIFY(!QFileInfo::exists(QDir::current().filePath(name)));
                QVERIFY(!QFileInfo::exists(QDir::current().filePath("../" + name)));
            }
        }
        // Compared as a bool, so a row that prints the error line when it should not also fails.
        QCOMPARE(errors.contains("error: found an entry but could not read it with getInputStream()"),
                 errorLine);
    }

    void refusesWhatIsNoArchive_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a text file") << "text";
        QTest::newRow("an empty file") << "empty";
        QTest::newRow("no such file") << "missing";
        QTest::newRow("an archive cut in half") << "cut";
    }

    // Each kind of non-archive must return -1, report the exception on the error stream and leave
    // the working folder empty.
    void refusesWhatIsNoArchive()
    {
        QFETCH(QString, kind);
        QTemporaryDir archiveDir;
        const QString archive = archiveDir.filePath("broken.scb3");
        // cut builds a real two-entry archive and halves it, which drops the zip's central
        // directory at the end. clearTemp then empties the working folder, so any file found
        // afterwards came from the failed unpack.
        if (kind == "cut") {
            QVERIFY(put("a.bin", randomBytes(30000, 6)));
            QVERIFY(put("b.bin", randomBytes(30000, 7)));
            QCOMPARE(Utils::ArchiveZipios({"a.bin", "b.bin"}, archive), 0);
            QFile file(archive);
            QVERIFY(file.resize(file.size() / 2));
            Utils::clearTemp();
        } else if (kind != "missing") {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == "text")
                file.write("This is a plain text file, not a zip archive.\n");
        }
        FdCapture err;
        QCOMPARE(Utils::UnarchiveZipios(archive), -1);
        QVERIFY(err.text().contains("Exception caught in unarchive :"));
        QCOMPARE(workingFiles(), QStringList());
    }

    void refusesDamagedArchives_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("result");
        // written is the full list of working-folder files expected after the unpack.
        QTest::addColumn<QStringList>("written");
        const QStringList document{"settings.xml"};
        // What the damaged entry would have written is never left behind.
        QTest::newRow("bad CRC") << "bad CRC" << -1 << document;
        QTest::newRow("short entry") << "short entry" << -1 << document;
        QTest::newRow("damaged bytes") << "damaged bytes" << -1 << document;
        // Refused before anything is written.
        QTest::newRow("longer than declared") << "longer than declared" << -1 << QStringList();
        QTest::newRow("oversized declaration") << "oversized declaration" << -1 << QStringList();
        QTest::newRow("one name past the free space")
            << "one name past the free space" << -1 << QStringList();
        QTest::newRow("overlapping entries") << "overlapping entries" << -1 << QStringList();
        QTest::newRow("overlapping names") << "overlapping names" << -1 << QStringList();
        QTest::newRow("quoted entry") << "quoted entry" << -1 << QStringList();
        QTest::newRow("another method") << "another method" << -1 << QStringList();
        // Passed over as names that no file can have; the rest unpacks.
        QTest::newRow("empty name") << "empty name" << 0 << QStringList{"settings.xml", "star.svg"};
        QTest::newRow("sound") << "sound" << 0 << QStringList{"settings.xml", "star.svg"};
        QTest::newRow("NUL in a name") << "NUL in a name" << 0 << QStringList{"star.svg"};
    }

    void refusesDamagedArchives()
    {
        QFETCH(QString, kind);
        QFETCH(int, result);
        QFETCH(QStringList, written);
        QTemporaryDir archiveDir;
        const QString archive = archiveDir.filePath("damaged.scb3");
        // writeDamaged builds the named fault into an archive that also carries the settings text
        // and the picture() bytes.
        QVERIFY(ZipTools::writeDamaged(archive, kind, "<root/>", picture()));
        // The independent unzip finds the same fault; it does not compare an
        // entry's size with what it inflates to, nor look at names.
        if (kind != "empty name" && kind != "short entry")
            QCOMPARE(ZipTools::verify(archive), result == 0);

        // Damaged rows must fail whole with -1, while the passed-over rows return 0.
        QCOMPARE(Utils::UnarchiveZipios(archive), result);
        QCOMPARE(workingFiles(), written);
        // Where star.svg survives, its bytes must equal picture() exactly; the fixed seed makes
        // both calls produce the same bytes.
        if (written.contains("star.svg"))
            QCOMPARE(contents(TEMP_WORK_PATH + "star.svg"), picture());
    }

    void entriesMadeByHand_data()
    {
        QTest::addColumn<QByteArray>("base64");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("result");
        // message is the error text that the captured stream must contain for that archive.
        QTest::addColumn<QString>("message");
        // One entry whose name is empty, made by another zip tool.
        QTest::newRow("a nameless entry: passed over")
            << QByteArray("UEsDBBQAAAAAAAAAIQAAAAAAAAAAAAAAAAAAAAAAUEsBAhQDFAAAAAAAAAAhAAAAAAAA"
                          "AAAAAAAAAAAAAAAAAAAAAAAAAIABAAAAAFBLBQYAAAAAAQABAC4AAAAeAAAAAAA=")
            << 98 << 0 << "error: found an entry but could not read it with getInputStream()";
        // "a.txt", stored bytes declared as bzip2 with the CRC deadbeef.
        QTest::newRow("an entry of another method: a damaged archive")
            << QByteArray("UEsDBBQAAAAMAIYDj13vvq3eLAAAACwAAAAFAAAAYS50eHRUSElTIENPTlRFTlQgRE9F"
                          "UyBOT1QgTUFUQ0ggVEhFIERFQ0xBUkVEIENSQ1BLAQIUAxQAAAAMAIYDj13vvq3eLAAA"
                          "ACwAAAAFAAAAAAAAAAAAAACAAQAAAABhLnR4dFBLBQYAAAAAAQABADMAAABPAAAAAAA=")
            << 152 << -1 << "Exception caught in unarchive :";
        // "settings.xml", a NUL, ".png", holding "<root/>".
        QTest::newRow("a name holding a NUL: passed over")
            << QByteArray("UEsDBBQAAAAAAAAAIQARXudMBwAAAAcAAAARAAAAc2V0dGluZ3MueG1sAC5wbmc8cm9v"
                          "dC8+UEsBAhQDFAAAAAAAAAAhABFe50wHAAAABwAAABEAAAAAAAAAAAAAAIABAAAAAHNl"
                          "dHRpbmdzLnhtbAAucG5nUEsFBgAAAAABAAEAPwAAADYAAAAAAA==")
            << 139 << 0 << "error: found an entry but could not read it with getInputStream()";
    }

    // Archives of one entry each, made byte by byte: nothing of any of them
    // reaches the working folder.
    void entriesMadeByHand()
    {
        // Every row leaves the working folder empty, whether the unpack returns 0 or -1.
        QFETCH(QByteArray, base64);
        QFETCH(int, size);
        QFETCH(int, result);
        QFETCH(QString, message);
        const QByteArray bytes = QByteArray::fromBase64(base64);
        // The length check catches a mistyped base64 string, which fromBase64 would otherwise turn
        // into different bytes without complaint.
        QCOMPARE(bytes.size(), size);
        QTemporaryDir archiveDir;
        const QString archive = archiveDir.filePath("made.scb3");
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        FdCapture err;
        QCOMPARE(Utils::UnarchiveZipios(archive), result);
        // Compared as UTF-8 bytes because the captured text is a QByteArray.
        QVERIFY(err.text().contains(message.toUtf8()));
        QCOMPARE(workingFiles(), QStringList());
    }

    void aWorkspaceEntryLeavesSavingFree()
    {
        // A file where an earlier program kept the files of a save.
        QTemporaryDir archiveDir;
        const QString archive = archiveDir.filePath("workspace.scb3");
        // As the listing below shows, this archive holds a Workspace entry beside settings.xml and
        // star.svg.
        QVERIFY(ZipTools::writeDamaged(archive, "Workspace", "<root/>", picture()));
        QCOMPARE(Utils::UnarchiveZipios(archive), 0);
        // Workspace is unpacked as an ordinary file and listed first, because QDir::Name sorts
        // capital letters before lower case.
        QCOMPARE(workingFiles(), (QStringList{"Workspace", "settings.xml", "star.svg"}));

        const QString saved = archiveDir.filePath("saved.scb3");
        // Archiving then carries Workspace like any other named file.
        QCOMPARE(Utils::ArchiveZipios({"settings.xml", "star.svg", "Workspace"}, saved), 0);
        QCOMPARE(ZipTools::list(saved), (QStringList{"Workspace", "settings.xml", "star.svg"}));
        QCOMPARE(ZipTools::read(saved, "star.svg"), picture());
        // Writing the same path again with only settings.xml gives a one-entry archive, and
        // archiving leaves all three working files in place.
        QCOMPARE(Utils::ArchiveZipios({"settings.xml"}, saved), 0);
        QCOMPARE(ZipTools::list(saved), QStringList{"settings.xml"});
        QCOMPARE(workingFiles(), (QStringList{"Workspace", "settings.xml", "star.svg"}));
    }

    void failedWriteKeepsTheEarlierFile_data()
    {
        QTest::addColumn<bool>("sizeLimit");
        QTest::newRow("a folder that does not exist") << false;
        QTest::newRow("writing stops at a file size limit") << true;
    }

    void failedWriteKeepsTheEarlierFile()
    {
        QFETCH(bool, sizeLimit);
        // Three 40000-byte files; qHash(name) gives each one a different second argument to
        // randomBytes.
        for (const QString name : {"a.bin", "b.bin", "c.bin"})
            QVERIFY(put(name, randomBytes(40000, qHash(name))));
        QTemporaryDir target;
        // Without the size limit, the target is a folder that was never made, so the write fails
        // for want of a folder.
        const QString folder = sizeLimit ? target.path() : target.filePath("missing");
        const QString archive = folder + "/project.scb3";
        QByteArray earlier;
        if (sizeLimit) {
            // With the limit, a one-entry archive is written first, so the test can show that the
            // failed write leaves it byte for byte.
            QCOMPARE(Utils::ArchiveZipios({"a.bin"}, archive), 0);
            earlier = contents(archive);
        }
        const QStringList before = tree(target.path());

        FdCapture err;
        {
            // Each file stages under the limit; the archive of all three cannot.
            FileSizeLimit limit(sizeLimit ? 64 * 1024 : RLIM_INFINITY);
            // 64 KiB is 65536 bytes: each 40000-byte file fits, but three files of random data are
            // well over the limit once archived. RLIM_INFINITY in the other row runs the same code
            // with no limit.
            QVERIFY(limit.isSet());
            // The limit lives only for this call, so the checks after the block run without it.
            QCOMPARE(Utils::ArchiveZipios({"a.bin", "b.bin", "c.bin"}, archive), -1);
        }
        QVERIFY(err.text().contains("Cannot write the archive"));
        // The target tree is as before: no partial or staging file is left, and in the
        // missing-folder row no folder is made.
        QCOMPARE(tree(target.path()), before);
        if (sizeLimit) {
            // The earlier archive is untouched and still holds only a.bin.
            QCOMPARE(contents(archive), earlier);
            QCOMPARE(ZipTools::list(archive), QStringList{"a.bin"});
        }
    }
};

QTEST_MAIN(TestProjectArchive)
#include "tst_projectarchive.moc"
