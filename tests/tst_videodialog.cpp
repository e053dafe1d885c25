/*
 * Tests the "Import Video" window by driving a VideoDialog through its own members: the Browse and
 * Add buttons, the two check boxes and the progress window. FakePrompts answers each file dialog
 * from its queued fileAnswers and records every prompt in asked, so titles and warning counts can
 * be checked. One generated clip in the scratch folder serves every test. init resets the canvas
 * to 160 x 120 and empties the working folder. cleanup stops leftover tool processes and drains
 * the global thread pool, so a background import from one test cannot run into the next. A click
 * on Add returns only once the import has ended or been cancelled, and timers started before it
 * fire while it waits.
 */
#include "fakeprompts.h"
#include "media.h"
#include "processes.h"
#include "projectsettings.h"
#include "toolbarpane.h"
#include "utils.h"
#include "videodialog.h"
#include "videoitem.h"
#include "workingfiles.h"

#include <QDir>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The "Import Video" window: its controls, its work on the pool and what it hands over.
class TestVideoDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch;
    // Path of the clip made in initTestCase; its name holds a space and a '#', so every import
    // here goes through a path with such characters.
    QString clip;

    // A bound on waits that end at once when all is well, so that a hang
    // fails the test instead of stopping it.
    static constexpr int kHangGuardMs = 60000;

    // The progress window of the import under way, once it waits.
    static QProgressDialog* progressOf(VideoDialog& dialog)
    {
        // The progress window can exist while hidden, so only a visible one counts as an import
        // that is waiting.
        QProgressDialog* progress = dialog.progressDialog.get();
        return progress && progress->isVisible() ? progress : nullptr;
    }

    // Runs an import of the chosen clip; the items handed over are collected.
    static QList<VideoItem*> add(VideoDialog& dialog)
    {
        QList<VideoItem*> items;
        // The connection lives only across the click; since the click returns after the import,
        // every item it hands over is already in the list on return.
        const QMetaObject::Connection collecting = QObject::connect(
            &dialog, &VideoDialog::addVideoToProject, [&items](VideoItem* item) { items << item; });
        dialog.addButton.click();
        // Without this, a later Add on the same window would append to a list that no longer
        // exists.
        QObject::disconnect(collecting);
        return items;
    }

    static void choose(VideoDialog& dialog, FakePrompts& prompts, const QString& path)
    {
        // The Browse click takes this queued answer as the file dialog's result; an empty string
        // acts as a cancelled dialog, as browse shows.
        prompts.fileAnswers << path;
        dialog.browseButton.click();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        clip = scratch.filePath("my clip #1.mp4");
        // The import test finds a duration of about 1000 ms for this clip, and at least 25 frames.
        QVERIFY(TestMedia::makeMarkedClip(clip, 1, 0.48, 1000));
    }

    void init()
    {
        // Every frame and picture size checked below is this 160 x 120 canvas.
        ProjectSettings::resetCanvasDefaults();
        ProjectSettings::nCanvasWidth = 160;
        ProjectSettings::nCanvasHeight = 120;
        // The working folder starts empty, which cancelStopsTheImport relies on when it expects
        // nothing left in it.
        Utils::clearTemp();
    }

    void cleanup()
    {
        // A tool that a failed test left working on the working folder would
        // keep the pool, and the test, busy for hours.
        TestProcesses::killAll(TestProcesses::mentioning(TEMP_WORK_PATH));
        // No timeout here: this blocks until every task on the pool has ended.
        QThreadPool::globalInstance()->waitForDone();
    }

    void window()
    {
        VideoDialog dialog;
        QCOMPARE(dialog.windowTitle(), QString("Import Video"));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        // 450 x 140, wider only where the fonts need it to show every text whole.
        QCOMPARE(dialog.height(), 140);
        QVERIFY(dialog.width() >= 450);
        // The width is either exactly 450 or the layout's minimum width when that is larger.
        QVERIFY(dialog.width() == 450 || dialog.width() == dialog.layout()->minimumSize().width());
        for (QWidget* text : QList<QWidget*>{&dialog.sketchCheck, &dialog.highQualityCheck,
                                             &dialog.addButton, &dialog.cancelButton})
            QVERIFY(text->width() >= text->sizeHint().width());
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        QVERIFY(dialog.isWindow());
        QVERIFY(!dialog.sketchCheck.isChecked());
        QVERIFY(!dialog.highQualityCheck.isChecked());
        QVERIFY(dialog.pathEdit.text().isEmpty());
        QVERIFY(dialog.pathEdit.isReadOnly());
        QCOMPARE(dialog.sketchCheck.text(), QString("Sketch to Video"));
        QCOMPARE(dialog.highQualityCheck.text(), QString("Use High Quality Frames"));
        QVERIFY(dialog.noteLabel.text().startsWith("Note: Recommened duration for video is 0-3 mins."));
        QVERIFY(dialog.noteLabel.font().italic());
        // Nothing to add before a clip is chosen.
        QVERIFY(!dialog.addButton.isEnabled());
        // click() on a disabled button does nothing, so no item is handed over and no progress
        // window is created.
        QVERIFY(add(dialog).isEmpty());
        QVERIFY(!dialog.progressDialog);
    }

    void browse()
    {
        FakePrompts prompts;
        VideoDialog dialog;
        choose(dialog, prompts, clip);
        QCOMPARE(prompts.asked.last().title, QString("Open File"));
        // Only the end of the filter text is checked; the part before '|' is left free.
        QVERIFY(prompts.asked.last().text.endsWith("|mp4 files (*.mp4)"));
        QCOMPARE(dialog.pathEdit.text(), clip);
        QVERIFY(dialog.addButton.isEnabled());
        // A cancelled file dialog keeps the earlier choice.
        choose(dialog, prompts, QString());
        QCOMPARE(dialog.pathEdit.text(), clip);
        QVERIFY(dialog.addButton.isEnabled());
    }

    void import_data()
    {
        QTest::addColumn<bool>("sketch");
        QTest::addColumn<bool>("highQuality");
        QTest::newRow("neither box: JPEG frames, a plain clip") << false << false;
        // The mixed cases of the two boxes are covered for the extension by imageExtension.
        QTest::newRow("both boxes: PNG frames, a sketch clip") << true << true;
    }

    void import()
    {
        QFETCH(bool, sketch);
        QFETCH(bool, highQuality);
        FakePrompts prompts;
        auto dialog = std::make_unique<VideoDialog>();
        dialog->show();
        choose(*dialog, prompts, clip);
        dialog->sketchCheck.setChecked(sketch);
        dialog->highQualityCheck.setChecked(highQuality);
        // The boxes change while the work runs: the work keeps what it was given.
        QString title;
        // A zero-delay timer fires inside the wait that the Add click starts, so the progress
        // window is visible then; flipping both boxes there shows the import uses what was checked
        // when Add was clicked.
        QTimer::singleShot(0, this, [&]() {
            if (QProgressDialog* progress = progressOf(*dialog))
                title = progress->windowTitle() + "|" + progress->labelText();
            dialog->sketchCheck.setChecked(!sketch);
            dialog->highQualityCheck.setChecked(!highQuality);
        });
        const QList<VideoItem*> items = add(*dialog);
        // title stays empty if no visible progress window was found when the timer fired, so this
        // also checks that the wait shows one.
        QCOMPARE(title, QString("Processing...|Processing Video"));
        QCOMPARE(items.size(), 1);
        // The receiver of the signal owns the item; here the unique_ptr deletes it when the test
        // ends.
        std::unique_ptr<VideoItem> item(items.first());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(prompts.count("warning"), 0);

        QCOMPARE(item->issketchvideo, sketch);
        QCOMPARE(item->ishighquality, highQuality);
        // videoduration is in milliseconds; 50 ms of slack allows for the container's rounding.
        QVERIFY(qAbs(item->videoduration - 1000) < 50);
        // The clip's copy in the working folder; the chosen file stays as it was.
        QVERIFY(Utils::isBareFileName(item->videofilename));
        QVERIFY(item->videofilename.endsWith(".mp4"));
        QCOMPARE(QFileInfo(TEMP_WORK_PATH + item->videofilename).size(), QFileInfo(clip).size());
        QVERIFY(QFileInfo::exists(clip));
        const QString ext = highQuality ? ".png" : ".jpg";
        QVERIFY(item->framesPath.startsWith(QDir::toNativeSeparators(TEMP_WORK_PATH) + "element-"));
        QVERIFY(item->frameFiles.size() >= 25);
        // The frame count cannot exceed what VideoItem::framesFor allows for the clip's duration.
        QVERIFY(item->frameFiles.size() <= VideoItem::framesFor(item->videoduration));
        // Frame numbering starts at 1 with eight digits, and the extension follows the
        // high-quality box.
        QCOMPARE(item->frameFiles.first().fileName(), "image-00000001" + ext);
        QCOMPARE(QImage(item->frameFiles.first().absoluteFilePath()).size(), QSize(160, 120));
        QVERIFY(!item->audioTrackFile.isEmpty());
        QVERIFY(QFileInfo(TEMP_WORK_PATH + item->audioTrackFile).size() > 0);
        // The media: the traced first frame, or a copy of it.
        QCOMPARE(item->svgpath.endsWith(".svg"), sketch);
        QVERIFY(sketch || item->svgpath.endsWith(ext));
        // A sketch clip carries traced paths and an .svg picture; a plain one has no paths and a
        // picture with the frame extension.
        QCOMPARE(item->paths.isEmpty(), !sketch);
        QCOMPARE(QSize(item->width, item->height), QSize(160, 120));
        QVERIFY(!item->picture.isNull());
        QVERIFY(!item->videoFrame.isNull());
    }

    void cancelDropsTheResult()
    {
        FakePrompts prompts;
        // Allocated with new so it can be deleted mid-test; QPointer lets later lines see that
        // deletion.
        QPointer<VideoDialog> dialog = new VideoDialog();
        dialog->show();
        choose(*dialog, prompts, clip);
        QTimer::singleShot(0, this, [&]() {
            QProgressDialog* progress = progressOf(*dialog);
            // A failing QVERIFY here only returns from the lambda, but the failure is still
            // recorded for the test.
            QVERIFY(progress);
            // findChild returns the first QPushButton under the progress window, which is taken as
            // its Cancel button.
            QPushButton* cancel = progress->findChild<QPushButton*>();
            QVERIFY(cancel);
            cancel->click();
        });
        QVERIFY(add(*dialog).isEmpty());
        // The window stays open, and a later Add imports with it.
        QVERIFY(dialog->isVisible());
        // The chosen path and the window survive the cancel, so a second Add imports without
        // browsing again.
        const QList<VideoItem*> later = add(*dialog);
        QCOMPARE(later.size(), 1);
        delete later.first();

        // Cancelled again, and the window deleted while the work goes on.
        dialog->show();
        // The spy keeps its count after the window it watches is deleted.
        QSignalSpy handed(dialog.data(), &VideoDialog::addVideoToProject);
        QTimer::singleShot(0, this, [&]() {
            progressOf(*dialog)->findChild<QPushButton*>()->click();
        });
        dialog->addButton.click();
        delete dialog.data();
        // Wait for the background import to end, then deliver any queued signals; a zero count
        // means the ended work handed nothing to the deleted window.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(handed.count(), 0);
        QCOMPARE(prompts.count("warning"), 0);
    }

    void cancelStopsTheImport()
    {
        // Two frames a day apart, at a large canvas in PNG: over two million
        // frames, hours of work for ffmpeg.
        ProjectSettings::nCanvasWidth = 1280;
        ProjectSettings::nCanvasHeight = 720;
        const QString dayApart = scratch.filePath("a day apart.mp4");
        // The gap is 24 * 60 * 60 = 86400 seconds between the clip's two frames.
        QVERIFY(TestMedia::makeGapClip(dayApart, 24 * 60 * 60));
        FakePrompts prompts;
        VideoDialog dialog;
        dialog.show();
        choose(dialog, prompts, dayApart);
        dialog.highQualityCheck.setChecked(true);
        // Cancel once the first frames are there: the extraction is under way.
        bool cancelled = false;
        // Polled every 10 ms during the wait of the Add click; it cancels only when the progress
        // window is visible and frames have appeared in the working folder.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&]() {
            QProgressDialog* progress = progressOf(dialog);
            if (!progress || !WorkingFiles::framesAppeared())
                return;
            watch.stop();
            cancelled = true;
            progress->findChild<QPushButton*>()->click();
        });
        watch.start(10);
        QVERIFY(add(dialog).isEmpty());
        QVERIFY(cancelled);

        // The work ends at once, its tool stopped, and takes its files along.
        QVERIFY2(QThreadPool::globalInstance()->waitForDone(kHangGuardMs),
                 "the import runs on after Cancel");
        // No running process may still name the working folder on its command line.
        QCOMPARE(TestProcesses::mentioning(TEMP_WORK_PATH), QList<qint64>());
        // Hidden entries count too: the cancelled import must remove its copy of the clip and
        // every extracted frame.
        QCOMPARE(QDir(TEMP_WORK_PATH).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                | QDir::Hidden),
                 QStringList());
        QVERIFY(dialog.isVisible());
        QCOMPARE(prompts.count("warning"), 0);
    }

    void imageExtension_data()
    {
        QTest::addColumn<bool>("highQuality");
        QTest::addColumn<QString>("extension");
        QTest::newRow("high quality frames: PNG") << true << ".png";
        QTest::newRow("normal frames: JPEG") << false << ".jpg";
    }

    void imageExtension()
    {
        QFETCH(bool, highQuality);
        QFETCH(QString, extension);
        VideoDialog dialog;
        dialog.highQualityCheck.setChecked(highQuality);
        // The extension follows the box as it is when asked, with no import run.
        QCOMPARE(dialog.getImageExtension(), extension);
    }

    void firstFrameOnly_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("extension");
        QTest::newRow("PNG") << int(VIDEO_QUALITY_HIGH) << ".png";
        QTest::newRow("JPEG") << int(VIDEO_QUALITY_NORMAL) << ".jpg";
    }

    void firstFrameOnly()
    {
        QFETCH(int, quality);
        QFETCH(QString, extension);
        // A fresh name in the working folder, used as the output folder for the extraction.
        const QString folder = Utils::getTempFile("");
        const QString first = VideoDialog::getVideoFirstFrame(clip, folder, quality);
        // The returned path joins the folder and file name with "//", and the expected string is
        // built the same way.
        QCOMPARE(first, QDir(folder).absolutePath() + "//image-00000001" + extension);
        // Only the first frame is extracted: the folder holds exactly one file.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"image-00000001" + extension});
        // The clip's opening picture at the canvas size: black around a white box.
        const QImage frame(first);
        QCOMPARE(frame.size(), QSize(160, 120));
        QVERIFY(QColor(frame.pixel(80, 60)).lightness() < 60);
        QVERIFY(QColor(frame.pixel(40, 60)).lightness() > 200);
    }

    void unreadableClip_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a video at all") << QByteArray("no video in here");
        QTest::newRow("a video cut short") << QByteArray();
    }

    void unreadableClip()
    {
        QFETCH(QByteArray, content);
        QByteArray bytes = content;
        // The empty row stands for a cut-short clip: the first 600 bytes of the good one.
        if (bytes.isEmpty()) {
            QFile whole(clip);
            QVERIFY(whole.open(QIODevice::ReadOnly));
            bytes = whole.read(600);
        }
        const QString broken = scratch.filePath("broken.mp4");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        FakePrompts prompts;
        VideoDialog dialog;
        dialog.show();
        choose(dialog, prompts, broken);
        QVERIFY(add(dialog).isEmpty());
        // Exactly one warning, titled as the window and naming the file; the window stays open for
        // another choice.
        QCOMPARE(prompts.count("warning"), 1);
        QCOMPARE(prompts.asked.last().title, QString("Import Video"));
        QVERIFY(prompts.asked.last().text.contains("broken.mp4"));
        QVERIFY(dialog.isVisible());
    }

    void toolbarVideoButtonOpensAFreshWindow()
    {
        FakePrompts prompts;
        ToolbarPane toolbar;
        QList<VideoItem*> relayed;
        connect(&toolbar, &ToolbarPane::addVideoToProject, this,
                [&](VideoItem* item) { relayed << item; });
        toolbar.videoButton->click();
        // The toolbar keeps its window in a guarded pointer, read here with data().
        QPointer<VideoDialog> first = toolbar.videoDialog.data();
        QVERIFY(first && first->isVisible());
        // The window has no parent, so it is a top-level window of its own.
        QVERIFY(!first->parent());
        choose(*first, prompts, clip);
        first->sketchCheck.setChecked(true);
        first->cancelButton.click();
        QVERIFY(!first->isVisible());

        toolbar.videoButton->click();
        // A second click deletes the earlier window and builds a new one, so nothing chosen there
        // carries over.
        QVERIFY(!first);
        VideoDialog* second = toolbar.videoDialog.data();
        QVERIFY(second && second->isVisible());
        QVERIFY(second->pathEdit.text().isEmpty());
        QVERIFY(!second->sketchCheck.isChecked());
        QVERIFY(!second->highQualityCheck.isChecked());
        QVERIFY(!second->addButton.isEnabled());

        choose(*second, prompts, clip);
        second->addButton.click();
        // The toolbar relays the window's addVideoToProject signal as its own.
        QCOMPARE(relayed.size(), 1);
        delete relayed.first();
        // The relayed item and the window are both deleted here by the test.
        delete second;
    }
};

QTEST_MAIN(TestVideoDialog)
#include "tst_videodialog.moc"
