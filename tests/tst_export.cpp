#include "fakeprompts.h"
#include "imageitem.h"
#include "media.h"
#include "projectmanager.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "qvideoencoder.h"
#include "slide.h"
#include "slidescontainer.h"
#include "utils.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

// The canvas's side of an export: the output file question, the raw film,
// and what Stop leaves behind.
class TestExport : public QObject
{
    Q_OBJECT

    ProjectPane pane;
    SlidesContainer container;
    ProjectManager pm;
    QTemporaryDir dir;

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
        pm.initNewProject();
        addSlide(1000);
    }

    void outputQuestion_data()
    {
        QTest::addColumn<QString>("projectFile");
        QTest::addColumn<QString>("proposal");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("output");
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QTest::newRow("never saved: a name on the desktop")
            << "" << desktop + "/NameYourVideo.mp4" << "/v/film.mp4" << "/v/film.mp4";
        QTest::newRow("saved project: its name with .mp4")
            << "/p/My Talk.scb3" << "/p/My Talk.scb3.mp4" << "/v/film.MP4" << "/v/film.MP4";
        QTest::newRow("already .MP4 is kept") << "/p/a.MP4" << "/p/a.MP4" << "/v/x #1.mp4" << "/v/x #1.mp4";
        QTest::newRow("a typed name without extension gets .mp4")
            << "" << desktop + "/NameYourVideo.mp4" << "/v/film" << "/v/film.mp4";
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

    void recordedFilmHasOneFramePerTick()
    {
        // Recording only, without the sound merge: the raw film the clock made.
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
        while (pm.previewTimer.isActive())
            pm.OnPreviewTimeout();
        QVERIFY(!raw.isEmpty());
        // 2000 ms of slide at 25 frames per second.
        QCOMPARE(TestMedia::probeDuration(raw + ".kept.mp4"), 2.0);
        pane.disconnect(this);
    }
};

QTEST_MAIN(TestExport)
#include "tst_export.moc"
