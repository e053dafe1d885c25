#include "fakeprompts.h"
#include "imageitem.h"
#include "media.h"
#include "modalanswerer.h"
#include "processes.h"
#include "projectfixture.h"
#include "projectmanager.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "qvideoencoder.h"
#include "slide.h"
#include "slidescontainer.h"
#include "terminationsignals.h"
#include "testfiles.h"
#include "utils.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <csignal>

namespace {

// A bound on waits that end at once when all is well, so that a hang fails
// the test instead of stopping it.
const int kHangGuardMs = 60000;

// The controller with a merge that can be held back until the test lets it go.
class GatedManager : public ProjectManager
{
public:
    bool OnMergeSound(QString rawVideo, QString exportPath, MergeSnapshot snapshot) override
    {
        if (gated)
            gate.acquire();
        const bool wrote = ProjectManager::OnMergeSound(rawVideo, exportPath, snapshot);
        merged = true;
        return wrote;
    }

    std::atomic<bool> gated{false};
    std::atomic<bool> merged{false};
    QSemaphore gate;
};

// Records the way the encoder did before it had a thread of its own: each
// frame is converted in one piece and encoded before encodeImage returns.
class SynchronousEncoder : public QVideoEncoder
{
public:
    SynchronousEncoder() { conversionThreads = 1; }

protected:
    int encodeImage_p(const QImage& image, bool, unsigned int) override
    {
        if (!isOk())
            return -1;
        return encodeNow(image, nextFrame++) ? 0 : -1;
    }

private:
    int64_t nextFrame = 0;
};

} // namespace

// The canvas's side of an export: the output file question, the raw film,
// and what Stop leaves behind.
class TestExport : public QObject
{
    Q_OBJECT

    ProjectPane pane;
    SlidesContainer container;
    GatedManager pm;
    QTemporaryDir dir;

    // A new project of slides lasting the given times; none gives one empty slide.
    void buildProject(const QList<int>& durations)
    {
        pm.initNewProject();
        if (durations.isEmpty())
            pm.addNewSlide();
        for (int duration : durations) {
            auto* item = new ImageItem();
            item->drawingtime = duration;
            pm.addNewSlide()->addItem(item);
        }
    }

    // Plays the export to its end by hand, the merge included.
    void tickToEnd()
    {
        while (pm.previewTimer.isActive())
            pm.OnPreviewTimeout();
    }

    // Cancels the "Exporting..." window as soon as it waits: with its Cancel
    // button, Escape, or the title bar's close button as the window system
    // hands it on.
    void cancelTheMergeWindow(const QString& how = "the Cancel button")
    {
        QTimer::singleShot(0, &pm, [this, how]() {
            QVERIFY(pm.progressDialog && pm.progressDialog->isVisible());
            if (how != "the Cancel button") {
                ModalAnswerer::dismiss(pm.progressDialog, how);
                return;
            }
            auto* cancel = pm.progressDialog->findChild<QPushButton*>();
            QVERIFY(cancel);
            cancel->click();
        });
    }

    Slide* addSlide(int drawingTime)
    {
        Slide* slide = pm.addNewSlide();
        auto* item = new ImageItem();
        item->drawingtime = drawingTime;
        item->fadingtime = 500;
        item->timeafter = 500;
        slide->addItem(item);
        return slide;
    }

    // An export whose film is to be `name`, its merge held at the gate and
    // its progress window cancelled: the merge is still to run. The file
    // chooser of the next export is answered with nothing.
    QString exportWithAHeldMerge(FakePrompts& prompts, const QString& name)
    {
        const QString output = dir.filePath(name);
        QFile::remove(output);
        prompts.fileAnswers << output << "";
        connect(&pane, &ProjectPane::finishExport, &pm, &ProjectManager::OnFinishExport);
        pm.gated = true;
        pm.merged = false;
        pm.OnExportProject();
        cancelTheMergeWindow();
        tickToEnd();
        return output;
    }

    // Exports the project into a film of that name, answering No to the
    // closing question; what was asked comes back in prompts.
    QString exportFilm(const QString& name, FakePrompts& prompts)
    {
        const QString film = dir.filePath(name);
        prompts.fileAnswers << film;
        prompts.buttonAnswers << QMessageBox::No;
        pm.OnExportProject();
        tickToEnd();
        return film;
    }

    QString exportFilm(const QString& name)
    {
        FakePrompts prompts;
        return exportFilm(name, prompts);
    }

    // New Project, Open or the next Export, each of which waits for the merge.
    void startAction(const QString& action)
    {
        if (action == "new")
            pm.initNewProject();
        else if (action == "open")
            pm.OnOpenProject();
        else
            pm.OnExportProject();
    }

private slots:
    void initTestCase()
    {
        pane.resize(700, 540);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pm.projectPane = &pane;
        pm.slidesContainer = &container;
    }

    void init()
    {
        ProjectSettings::m_currentMode = MODE_EDIT;
        ProjectSettings::resetCanvasDefaults();
        pane.show();
        pm.initNewProject();
        addSlide(1000);
    }

    void cleanup()
    {
        // Nothing of a test may go on into the next.
        pm.gate.release(1000);
        pm.mergeFuture.waitForFinished();
        pm.gated = false;
        pm.gate.tryAcquire(pm.gate.available());
        pane.disconnect(&pm);
        pane.disconnect(this);
    }

    void outputQuestion_data()
    {
        QTest::addColumn<QString>("projectFile");
        QTest::addColumn<QString>("proposal");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("output");
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // The answers name a folder that exists: the film must be writable there.
        const QString v = dir.filePath("");
        QTest::newRow("never saved: a name on the desktop")
            << "" << desktop + "/NameYourVideo.mp4" << v + "film.mp4" << v + "film.mp4";
        QTest::newRow("saved project: its name with .mp4")
            << "/p/My Talk.scb3" << "/p/My Talk.scb3.mp4" << v + "film.MP4" << v + "film.MP4";
        QTest::newRow("already .MP4 is kept") << "/p/a.MP4" << "/p/a.MP4" << v + "x #1.mp4" << v + "x #1.mp4";
        QTest::newRow("a typed name without extension gets .mp4")
            << "" << desktop + "/NameYourVideo.mp4" << v + "typed" << v + "typed.mp4";
    }

    void outputQuestion()
    {
        QFETCH(QString, projectFile);
        QFETCH(QString, proposal);
        QFETCH(QString, answer);
        QFETCH(QString, output);
        FakePrompts prompts;
        prompts.fileAnswers << answer;
        QSignalSpy finished(&pane, &ProjectPane::finishExport);
        pm.projectFilePath = projectFile;
        ProjectSettings::m_currentMode = MODE_EXPORT;
        QVERIFY(pane.initExport(projectFile));
        QCOMPARE(prompts.asked.first().title, QString("Export Project"));
        QCOMPARE(prompts.asked.first().text, proposal + "|mp4 files (*.mp4)");
        QCOMPARE(pane.exportPath, output);
        QVERIFY(pane.tempVideoPath.startsWith(QDir::toNativeSeparators(TEMP_WORK_PATH) + "element-"));
        QVERIFY(pane.videoEncoder && pane.videoEncoder->isOk());
        const QString raw = pane.tempVideoPath;
        pane.stopPreview();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toString(), raw);
        QCOMPARE(finished.first().at(1).toString(), output);
        QVERIFY(pane.exportPath.isEmpty() && pane.tempVideoPath.isEmpty());
    }

    void cancelledOrFailedStart_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("canvasWidth");
        QTest::addColumn<QString>("box");
        QTest::newRow("dialog cancelled") << "" << 640 << "";
        QTest::newRow("only white space") << "   " << 640 << "";
        QTest::newRow("a size the encoder refuses") << dir.filePath("out.mp4") << 642 << "warning";
    }

    void cancelledOrFailedStart()
    {
        QFETCH(QString, answer);
        QFETCH(int, canvasWidth);
        QFETCH(QString, box);
        ProjectSettings::nCanvasWidth = canvasWidth;
        FakePrompts prompts;
        prompts.fileAnswers << answer;
        QSignalSpy cancelled(&pm, &ProjectManager::cancelExport);
        pm.OnExportProject();
        ProjectSettings::nCanvasWidth = 640;
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(!pm.previewTimer.isActive());
        QCOMPARE(prompts.count("warning"), box.isEmpty() ? 0 : 1);
        QCOMPARE(QDir(TEMP_WORK_PATH).entryList(QDir::Files), QStringList());
    }

    void aCompletedNameAsksBeforeReplacing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("started");
        QTest::newRow("typed without .mp4, No keeps the film") << "film" << int(QMessageBox::No)
                                                             << true << false;
        QTest::newRow("typed without .mp4, Yes records") << "film" << int(QMessageBox::Yes)
                                                         << true << true;
        // The file dialog itself asked about the name as typed.
        QTest::newRow("typed in full, no second question") << "film.mp4" << int(QMessageBox::No)
                                                           << false << true;
    }

    void aCompletedNameAsksBeforeReplacing()
    {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, started);
        QTemporaryDir target;
        const QString film = target.filePath("film.mp4");
        QVERIFY(TestMedia::makeClip(film, 1, false));
        const QByteArray before = TestFiles::readAll(film);
        FakePrompts prompts;
        prompts.fileAnswers << target.filePath(typed);
        prompts.buttonAnswers << QMessageBox::StandardButton(answer);
        QSignalSpy cancelled(&pm, &ProjectManager::cancelExport);
        pm.OnExportProject();

        QCOMPARE(prompts.count("question"), asked ? 1 : 0);
        if (asked) {
            const FakePrompts::Asked& question = prompts.asked.at(1);
            QCOMPARE(question.title, QString("Export Project"));
            QCOMPARE(question.text, QString("film.mp4 already exists. Do you want to replace it?"));
            QCOMPARE(question.defaultButton, QMessageBox::No);
        }
        QCOMPARE(cancelled.count(), started ? 0 : 1);
        QCOMPARE(pm.previewTimer.isActive(), started);
        if (started) {
            QCOMPARE(pane.exportPath, film);
            // Stop: nothing of the recording stays.
            ProjectSettings::m_currentMode = MODE_EDIT;
            pm.OnPreviewProject(false);
        } else {
            QVERIFY(!pane.videoEncoder);
            QCOMPARE(QDir(TEMP_WORK_PATH).entryList(QDir::Files), QStringList());
        }
        QCOMPARE(TestFiles::readAll(film), before);
    }

    void anUnwritableFolderIsRefusedBeforeRecording_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder that does not exist") << "missing";
        QTest::newRow("a folder without write permission") << "read-only";
        QTest::newRow("a folder of a file system that makes no files") << "/sys";
    }

    void anUnwritableFolderIsRefusedBeforeRecording()
    {
        QFETCH(QString, kind);
        QTemporaryDir target;
        QString folder = kind;
        if (kind == "missing") {
            folder = target.filePath("missing");
        } else if (kind == "read-only") {
            folder = target.filePath("read-only");
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        {
            QFile probe(folder + "/probe");
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("this user may write there (root is not stopped by permission bits)");
            }
        }
        FakePrompts prompts;
        prompts.fileAnswers << folder + "/film.mp4";
        QSignalSpy cancelled(&pm, &ProjectManager::cancelExport);
        pm.OnExportProject();
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QCOMPARE(cancelled.count(), 1);
        QVERIFY(!pm.previewTimer.isActive());
        QCOMPARE(prompts.count("warning"), 1);
        QCOMPARE(prompts.asked.last().title, QString("Export failed"));
        QCOMPARE(prompts.asked.last().text,
                 "The video cannot be written to the folder " + folder + ".");
        // Nothing recorded.
        QVERIFY(!pane.videoEncoder);
        QCOMPARE(QDir(TEMP_WORK_PATH).entryList(QDir::Files), QStringList());
        QVERIFY(!QFileInfo::exists(folder + "/film.mp4"));
    }

    void stopDuringExportRemovesTheRawFilm()
    {
        FakePrompts prompts;
        const QString output = dir.filePath("stopped.mp4");
        prompts.fileAnswers << output;
        QSignalSpy finished(&pane, &ProjectPane::finishExport);
        pm.OnExportProject();
        QVERIFY(pm.previewTimer.isActive());
        const QString raw = pane.tempVideoPath;
        QVERIFY(QFileInfo::exists(raw));
        for (int i = 0; i < 5; ++i)
            pm.OnPreviewTimeout();

        // The toolbar's Stop: edit mode first, then the clock stops.
        ProjectSettings::m_currentMode = MODE_EDIT;
        pm.OnPreviewProject(false);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!QFileInfo::exists(raw));
        QVERIFY(!QFileInfo::exists(output));
        QVERIFY(!pane.videoEncoder->isOk());
    }

    void exportsAFilmWithMusic()
    {
        // Two slides with an SVG picture each, and music set to loop.
        QFile svg(dir.filePath("star.svg"));
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\">"
                  "<path d=\"M100 10 L130 190 L10 70 L190 70 L70 190 Z\" stroke=\"black\" "
                  "stroke-width=\"4\" fill=\"#f9a825\"/></svg>");
        svg.close();
        pm.initNewProject();
        for (int drawing : {1000, 1500}) {
            Slide* slide = pm.addNewSlide();
            auto* item = new ImageItem();
            item->loadImage(svg.fileName());
            QVERIFY(!item->paths.isEmpty());
            slide->OnAddItem(item);
            item->drawingtime = drawing;
        }
        pm.slides.last()->itemList.first()->timeafter = 700;
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "music.mp3", 1));
        pm.OnAddMusic("music.mp3", 80, true);

        FakePrompts prompts;
        const QString output = dir.filePath("my film #2.mp4");
        prompts.fileAnswers << output;
        prompts.buttonAnswers << QMessageBox::No;
        connect(&pane, &ProjectPane::finishExport, &pm, &ProjectManager::OnFinishExport);
        QSignalSpy finished(&pm, &ProjectManager::previewFinished);
        pm.OnExportProject();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        pane.disconnect(&pm);

        QCOMPARE(prompts.count("question"), 1);
        QCOMPARE(ProjectSettings::m_currentMode, int(MODE_EDIT));
        QCOMPARE(TestMedia::probeStreams(output),
                 (QStringList{"h264|video|640|480|25/1", "aac|audio|0/0"}));
        // 2000 + 2700 ms of project, cut to whole seconds.
        QVERIFY(qAbs(TestMedia::probeDuration(output) - 4.0) < 0.1);
        const QString sound = dir.filePath("sound.wav");
        QVERIFY(TestMedia::runFfmpeg({"-i", output, "-vn", sound}));
        QVERIFY(TestMedia::maxAmplitude(sound) > 0.05);
    }

    void musicLoopAndVolumesSurviveSaveAndOpen()
    {
        // Looped music under a voice-over, each at a volume of its own: the
        // film of the project opened again is the film of the project saved.
        pm.initNewProject();
        addSlide(2000);
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "music.mp3", 1.2, 440));
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "voice.mp3", 3, 660));
        pm.OnAddMusic("music.mp3", 30, true);
        pm.OnAddVO("voice.mp3", 80);
        connect(&pane, &ProjectPane::finishExport, &pm, &ProjectManager::OnFinishExport);
        const QString saved = exportFilm("saved.mp4");
        QCOMPARE(TestMedia::probeStreams(saved),
                 (QStringList{"h264|video|640|480|25/1", "aac|audio|0/0"}));
        const QString project = dir.filePath("music.scb3");
        QVERIFY(pm.saveProjectFile(project) > 0);
        QVERIFY(pm.openProjectFile(project));
        const QString opened = exportFilm("opened.mp4");
        const QStringList digests = TestMedia::frameDigests(saved);
        // Picture and sound: 75 frames of stream 0, three seconds of stream 1.
        QCOMPARE(digests.filter(QRegularExpression("^0,")).size(), 75);
        QVERIFY(digests.filter(QRegularExpression("^1,")).size() > 100);
        QCOMPARE(TestMedia::frameDigests(opened), digests);
    }

    // A project whose file names a music or voice-over that it does not hold
    // (made by hand, or saved while the file was gone): it opens with a
    // warning that names what is missing, without it, and exports.
    void aTrackMissingFromTheProjectFile_data()
    {
        QTest::addColumn<bool>("musicMissing");
        QTest::addColumn<bool>("voiceMissing");
        QTest::addColumn<QString>("warning");
        QTest::newRow("the music") << true << false
                                   << "The project file does not hold the music music.mp3. "
                                      "The project opens without it.";
        QTest::newRow("the voice-over") << false << true
                                        << "The project file does not hold the voice-over "
                                           "voice.mp3. The project opens without it.";
        QTest::newRow("both") << true << true
                              << "The project file does not hold the music music.mp3 and the "
                                 "voice-over voice.mp3. The project opens without them.";
    }

    void aTrackMissingFromTheProjectFile()
    {
        QFETCH(bool, musicMissing);
        QFETCH(bool, voiceMissing);
        QFETCH(QString, warning);
        pm.initNewProject();
        addSlide(2000);
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "music.mp3", 4, 500));
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "voice.mp3", 4, 1500));
        pm.OnAddMusic("music.mp3", 100, false);
        pm.OnAddVO("voice.mp3", 100);
        if (musicMissing)
            QVERIFY(QFile::remove(TEMP_WORK_PATH + "music.mp3"));
        if (voiceMissing)
            QVERIFY(QFile::remove(TEMP_WORK_PATH + "voice.mp3"));
        const QString project = dir.filePath("missing.scb3");
        QVERIFY(pm.saveProjectFile(project) >= 0);

        FakePrompts prompts;
        QSignalSpy music(&pm, &ProjectManager::projectMusicChanged);
        QSignalSpy voice(&pm, &ProjectManager::projectVoiceOverChanged);
        QVERIFY(pm.openProjectFile(project));
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().kind, QString("warning"));
        QCOMPARE(prompts.asked.first().title, QString("Open Project"));
        QCOMPARE(prompts.asked.first().text, warning);
        // Left out of the project, and out of its windows.
        QCOMPARE(pm.musicFile, musicMissing ? QString() : QString("music.mp3"));
        QCOMPARE(pm.voiceOverFile, voiceMissing ? QString() : QString("voice.mp3"));
        QCOMPARE(music.last().first().toString(), pm.musicFile);
        QCOMPARE(voice.last().first().toString(), pm.voiceOverFile);

        connect(&pane, &ProjectPane::finishExport, &pm, &ProjectManager::OnFinishExport);
        FakePrompts exporting;
        const QString film = exportFilm("without a track.mp4", exporting);
        QCOMPARE(exporting.count("warning"), 0);
        QCOMPARE(exporting.count("question"), 1);
        QVERIFY(qAbs(TestMedia::probeDuration(film) - 3.0) < 0.05);
        // The track that is there sounds, the one that is not is silent.
        const QVector<qint16> sound = TestMedia::decodeSound(film);
        const double musicLevel = TestMedia::toneLevel(sound, 500, 44100, 26460);
        const double voiceLevel = TestMedia::toneLevel(sound, 1500, 44100, 26460);
        const QString levels = QString("music %1, voice-over %2").arg(musicLevel).arg(voiceLevel);
        QVERIFY2((musicLevel > 0.05) == !musicMissing, qPrintable(levels));
        QVERIFY2((voiceLevel > 0.05) == !voiceMissing, qPrintable(levels));
    }

    void recordedFilm_data()
    {
        QTest::addColumn<QList<int>>("durations");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("frames");
        QList<int> twenty;
        for (int i = 0; i < 20; ++i)
            twenty << 1010;
        QTest::newRow("one slide of 2000 ms") << QList<int>{2000} << QSize(640, 480) << true << 50;
        QTest::newRow("twenty slides of 1010 ms: 20.2 s, as long as the sound")
            << twenty << QSize(160, 120) << true << 505;
        QTest::newRow("canvas hidden: every frame all the same")
            << QList<int>{2000} << QSize(640, 480) << false << 50;
    }

    void recordedFilm()
    {
        // Recording only, without the sound merge: the raw film the clock made.
        QFETCH(QList<int>, durations);
        QFETCH(QSize, canvas);
        QFETCH(bool, shown);
        QFETCH(int, frames);
        buildProject(durations);
        ProjectSettings::nCanvasWidth = canvas.width();
        ProjectSettings::nCanvasHeight = canvas.height();
        ProjectSettings::bgColor = "#2050C0";
        pane.setVisible(shown);
        FakePrompts prompts;
        prompts.fileAnswers << dir.filePath("film.mp4");
        QString raw;
        connect(&pane, &ProjectPane::finishExport, this, [&raw](QString r, QString) {
            raw = r;
            QVERIFY(QFile::copy(r, r + ".kept.mp4"));
        });
        ProjectSettings::m_currentMode = MODE_EXPORT;
        QVERIFY(pane.initExport(QString()));
        pm.OnPreviewProject(true);
        tickToEnd();
        QVERIFY(!raw.isEmpty());
        const QString film = raw + ".kept.mp4";
        QCOMPARE(TestMedia::probeDuration(film), frames / 25.0);
        if (shown)
            return;
        // Frames recorded unseen hold the canvas all the same.
        const QString still = dir.filePath("still.png");
        QVERIFY(TestMedia::runFfmpeg({"-i", film, "-frames:v", "1", still}));
        const QImage image(still);
        QCOMPARE(image.size(), canvas);
        const QColor centre = image.pixelColor(canvas.width() / 2, canvas.height() / 2);
        QVERIFY2(qAbs(centre.red() - 0x20) < 12 && qAbs(centre.green() - 0x50) < 12
                     && qAbs(centre.blue() - 0xC0) < 12,
                 qPrintable(centre.name()));
    }

    // Five stars, one in each drawing mode with a hand, over the canvas
    // rectangle: the recording with the encoder on its own thread gives the
    // very frames of a synchronous one.
    void queuedFilmMatchesSynchronousFilm_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("widget");
        QTest::newRow("640x480") << QSize(640, 480) << QSize(700, 540);
        QTest::newRow("1280x720") << QSize(1280, 720) << QSize(1300, 740);
        QTest::newRow("640x480 in a smaller widget") << QSize(640, 480) << QSize(500, 400);
    }

    void queuedFilmMatchesSynchronousFilm()
    {
        QFETCH(QSize, canvas);
        QFETCH(QSize, widget);
        ProjectSettings::nCanvasWidth = canvas.width();
        ProjectSettings::nCanvasHeight = canvas.height();
        ProjectSettings::bgColor = "#fff8e1";
        pane.resize(widget);
        const QString star = dir.filePath("queued-star.svg");
        QVERIFY(ProjectFixture::writeStar(star, "#1565c0"));
        pm.initNewProject();
        Slide* slide = pm.addNewSlide();
        const QPoint origin = pane.canvasRect().topLeft() + QPoint(150, 120);
        for (int n = 0; n < 5; ++n) {
            BaseItem* item = ProjectFixture::addItem(slide, new ImageItem(), star, n);
            item->x += origin.x();
            item->y += origin.y();
            item->itempos += origin;
            item->update(true);
        }

        QStringList digests[2];
        for (int synchronous = 0; synchronous < 2; ++synchronous) {
            delete pane.videoEncoder;
            pane.videoEncoder = synchronous ? new SynchronousEncoder() : nullptr;
            FakePrompts prompts;
            prompts.fileAnswers << dir.filePath("film.mp4");
            const QString film = dir.filePath(QString("raw-%1.mp4").arg(synchronous));
            QFile::remove(film);
            connect(&pane, &ProjectPane::finishExport, this, [&film](QString raw, QString) {
                QVERIFY(QFile::copy(raw, film));
            });
            ProjectSettings::m_currentMode = MODE_EXPORT;
            QVERIFY(pane.initExport(QString()));
            pm.OnPreviewProject(true);
            tickToEnd();
            pane.disconnect(this);
            digests[synchronous] = TestMedia::frameDigests(film);
        }
        delete pane.videoEncoder;
        pane.videoEncoder = nullptr;
        pane.resize(700, 540);

        // One frame for every 40 ms of the 3000 ms slide.
        QCOMPARE(digests[0].size(), 75);
        QCOMPARE(digests[0], digests[1]);
        // The frames differ as the stars are drawn, so a film of one frame
        // repeated would not pass.
        QVERIFY(QSet<QString>(digests[0].begin(), digests[0].end()).size() > 50);
    }

    void shortProjectIsNotExported_data()
    {
        QTest::addColumn<QList<int>>("durations");
        QTest::addColumn<bool>("refused");
        QTest::newRow("an empty project") << QList<int>{} << true;
        QTest::newRow("999 ms over two slides") << QList<int>{500, 499} << true;
        QTest::newRow("one second is enough") << QList<int>{1000} << false;
    }

    void shortProjectIsNotExported()
    {
        QFETCH(QList<int>, durations);
        QFETCH(bool, refused);
        buildProject(durations);
        FakePrompts prompts;
        QSignalSpy cancelled(&pm, &ProjectManager::cancelExport);
        pm.OnExportProject();
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(prompts.count("file"), refused ? 0 : 1);
        QCOMPARE(prompts.count("warning"), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(prompts.asked.first().title, QString("Export Project"));
            QCOMPARE(prompts.asked.first().text,
                     QString("The project is shorter than one second: there is nothing to export."));
            QCOMPARE(ProjectSettings::m_currentMode, int(MODE_EDIT));
        }
        QVERIFY(!pane.videoEncoder);
        QVERIFY(!pm.previewTimer.isActive());
        QCOMPARE(QDir(TEMP_WORK_PATH).entryList(QDir::Files), QStringList());
    }

    void cancelledMergeStillWritesTheFilm_data()
    {
        QTest::addColumn<bool>("poolBusy");
        QTest::addColumn<QString>("how");
        QTest::newRow("cancelled while the merge runs") << false << "the Cancel button";
        QTest::newRow("cancelled before the pool has started it") << true << "the Cancel button";
        QTest::newRow("Escape while the merge runs") << false << "Escape";
        QTest::newRow("the close button while the merge runs") << false << "the close button";
    }

    // The export's own progress window may be cancelled, every way a window
    // can be: that ends only the wait.
    void cancelledMergeStillWritesTheFilm()
    {
        QFETCH(bool, poolBusy);
        QFETCH(QString, how);
        FakePrompts prompts;
        const QString output = dir.filePath("cancelled.mp4");
        QFile::remove(output);
        prompts.fileAnswers << output;
        connect(&pane, &ProjectPane::finishExport, &pm, &ProjectManager::OnFinishExport);
        QSignalSpy finished(&pm, &ProjectManager::previewFinished);
        pm.OnExportProject();
        // Every thread of the pool busy: the merge waits in its queue until
        // the window has been cancelled.
        QSemaphore hold;
        const int threads = poolBusy ? QThreadPool::globalInstance()->maxThreadCount() : 0;
        for (int i = 0; i < threads; ++i)
            QtConcurrent::run([&hold]() { hold.acquire(); });
        cancelTheMergeWindow(how);
        tickToEnd();
        hold.release(threads);
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(ProjectSettings::m_currentMode, int(MODE_EDIT));
        // The window only stops waiting: the merge runs on and writes the
        // film, but nothing answers for it.
        pm.mergeFuture.waitForFinished();
        QCoreApplication::processEvents();
        QVERIFY(prompts.asked.size() == 1 && prompts.asked.first().kind == "file");
        QCOMPARE(TestMedia::probeDuration(output), 2.0);
        // The window waits for the next export.
        QVERIFY(pm.progressDialog);
    }

    void aCancelledMergeIsWaitedFor_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("New Project") << "new";
        QTest::newRow("Open") << "open";
        QTest::newRow("the next Export") << "export";
    }

    void aCancelledMergeIsWaitedFor()
    {
        QFETCH(QString, action);
        FakePrompts prompts;
        const QString output = exportWithAHeldMerge(prompts, "waited for.mp4");
        QVERIFY(!pm.merged);

        // The merge is let go only once the action waits for it with the
        // event loop turning; an action that does not wait finds it unfinished.
        QTimer::singleShot(0, &pm, [this]() { pm.gate.release(); });
        startAction(action);
        QVERIFY(pm.merged);
        QCOMPARE(prompts.count("file"), action == "new" ? 1 : 2);
        // It read a working folder still whole.
        QVERIFY(QFileInfo(output).size() > 0);
    }

    void noActionStartsInTheExportsOwnWait_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Open") << "open";
        QTest::newRow("Save") << "save";
        QTest::newRow("Save As") << "save as";
        QTest::newRow("Export") << "export";
        QTest::newRow("an item added") << "item";
        QTest::newRow("music chosen") << "music";
        QTest::newRow("a slide deleted") << "delete slide";
        QTest::newRow("closing the window") << "close";
    }

    // The export's own window is modal while the merge runs, and whatever
    // reaches the controller on another road does not start: the merge ends
    // on the project it was given, and asks its question.
    void noActionStartsInTheExportsOwnWait()
    {
        QFETCH(QString, action);
        addSlide(1000);
        const QList<Slide*> slides = pm.slides;
        pm.projectFilePath = dir.filePath("kept.scb3");
        QFile::remove(pm.projectFilePath);
        FakePrompts prompts;
        const QString output = dir.filePath("own wait.mp4");
        QFile::remove(output);
        prompts.fileAnswers << output;
        connect(&pane, &ProjectPane::finishExport, &pm, &ProjectManager::OnFinishExport);
        pm.gated = true;
        bool refused = false;
        QTimer::singleShot(0, &pm, [&]() {
            QVERIFY(pm.progressDialog && pm.progressDialog->isVisible());
            QCOMPARE(QApplication::activeModalWidget(), pm.progressDialog);
            const int asked = prompts.asked.size();
            // Let go first: an action that waited for the merge would
            // otherwise wait for ever.
            pm.gate.release();
            bool kept = true;
            if (action == "open")
                pm.OnOpenProject();
            else if (action == "save")
                pm.OnSaveProject();
            else if (action == "save as")
                pm.OnSaveAsProject();
            else if (action == "export")
                pm.OnExportProject();
            else if (action == "item")
                pm.OnAddImage(new ImageItem());
            else if (action == "music")
                pm.OnAddMusic("element-1.mp3", 50, true);
            else if (action == "delete slide")
                pm.OnDeleteSlide(slides.first());
            else
                kept = !pm.OnCloseSCB();
            refused = kept && prompts.asked.size() == asked && pm.slides == slides
                      && pm.slides.last()->itemList.size() == 1 && pm.musicFile.isEmpty()
                      && !QFileInfo::exists(pm.projectFilePath);
        });
        pm.OnExportProject();
        tickToEnd();
        QVERIFY2(refused, "the action started inside the wait");
        // The merge's own question came after the wait.
        QCOMPARE(prompts.asked.last().title, QString("File generated"));
        // Both slides, two seconds each.
        QCOMPARE(TestMedia::probeDuration(output), 4.0);
    }

    void aSignalWhileWaitingLetsTheMergeEndFirst_data() { aCancelledMergeIsWaitedFor_data(); }

    // A termination signal quits, and a quit ends every event loop that runs,
    // the wait for the merge among them. The action goes on only once the
    // merge has ended on a working folder still whole; then the main loop
    // ends, as the signal asked.
    void aSignalWhileWaitingLetsTheMergeEndFirst()
    {
        QFETCH(QString, action);
        // A shell without job control may have started the test ignoring it.
        std::signal(SIGTERM, SIG_DFL);
        FakePrompts prompts;
        const QString output = exportWithAHeldMerge(prompts, "signalled.mp4");
        QVERIFY(!pm.merged);

        TerminationSignals quitOnSignals;
        QVERIFY(TestProcesses::catches(QCoreApplication::applicationPid(), SIGTERM));
        auto* notifier = quitOnSignals.findChild<QSocketNotifier*>();
        QVERIFY(notifier);
        // The merge is let go only once the signal has made the program quit.
        connect(notifier, &QSocketNotifier::activated, &pm, [this]() { pm.gate.release(); });
        bool mergedOnReturn = false;
        QTimer::singleShot(0, &pm, [&]() {
            QTimer::singleShot(0, &pm, []() { ::raise(SIGTERM); });
            startAction(action);
            mergedOnReturn = pm.merged;
        });
        bool hung = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, &pm, [&]() {
            hung = true;
            pm.gate.release();
            QCoreApplication::quit();
        });
        guard.start(kHangGuardMs);
        // The main loop, as main runs it.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY2(!hung, "the quit was lost");
        QVERIFY(mergedOnReturn);
        QVERIFY(QFileInfo(output).size() > 0);
    }
};

QTEST_MAIN(TestExport)
#include "tst_export.moc"
