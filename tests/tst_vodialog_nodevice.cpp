#include "fakeprompts.h"
#include "media.h"
#include "toolbarpane.h"
#include "utils.h"
#include "vodialog.h"
#include "windowplacement.h"

#include <QApplication>
#include <QAudioRecorder>
#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// A machine without any audio input: Qt's multimedia plugins are kept out of
// reach, so the recorder finds no input at all, as on a computer with no
// microphone. A binary of its own, since plugins once loaded stay loaded.
class TestVODialogNoDevice : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    QTemporaryDir noPlugins;

private slots:
    void initTestCase()
    {
        QVERIFY(media.isValid() && noPlugins.isValid());
        QVERIFY(TestMedia::makeTone(media.filePath("spoken.mp3"), 1.0, 660));
        QCoreApplication::setLibraryPaths({noPlugins.path()});
        QVERIFY(QAudioRecorder().audioInputs().isEmpty());
        Utils::clearTemp();
    }

    void noInputIsToldOnceAndAFileCanStillBeAdded()
    {
        FakePrompts prompts;
        ToolbarPane tb;
        QSignalSpy relayed(&tb, &ToolbarPane::addVOToProject);

        tb.voiceButton->click();
        QPointer<VODialog> vo = tb.voDialog;
        QVERIFY(vo && vo->isVisible());
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().kind, QString("critical"));
        QCOMPARE(prompts.asked.first().title, QString("No recording device found"));
        QCOMPARE(prompts.asked.first().text,
                 QString("No recording device found on your machine. Please connect one and "
                         "try again."));
        QCOMPARE(vo->deviceBox.count(), 0);
        // Still a tool window like the others.
        QCOMPARE(vo->size(), QSize(600, 200));
        QCOMPARE(vo->windowModality(), Qt::ApplicationModal);
        QCOMPARE(vo->pos(), WindowPlacement::centredTopLeft(WindowPlacement::desktopRect(),
                                                            QSize(600, 200)));

        // Shown again without a second message.
        tb.voiceButton->click();
        QVERIFY(tb.voDialog == vo);
        QCOMPARE(prompts.asked.size(), 1);

        // Record has nothing to record from: the second press ends it, and
        // the user hears that nothing was recorded.
        vo->recordButton.pressed();
        vo->recordButton.pressed();
        QVERIFY(!vo->isRecording);
        QVERIFY(vo->browseButton.isEnabled());
        QCOMPARE(prompts.count("warning"), 1);
        QVERIFY(vo->sourceFile.isEmpty());

        // Choosing a file works as on any machine.
        vo->volumeSlider.setValue(8);
        prompts.fileAnswers << media.filePath("spoken.mp3");
        vo->browseButton.pressed();
        vo->addButton.pressed();
        QCOMPARE(relayed.size(), 1);
        const QString name = relayed.first().at(0).toString();
        QCOMPARE(relayed.first().at(1).toInt(), 80);
        QCOMPARE(TestMedia::probeAudioStreams(TEMP_WORK_PATH + name), QStringList{"mp3|44100|2"});
        QVERIFY(!vo->isVisible());

        tb.voiceButton->click();
        prompts.buttonAnswers << QMessageBox::Yes;
        vo->removeButton.pressed();
        QCOMPARE(relayed.size(), 2);
        QCOMPARE(relayed.last(), (QList<QVariant>{QString(), 0}));
        delete vo;
    }
};

QTEST_MAIN(TestVODialogNoDevice)
#include "tst_vodialog_nodevice.moc"
