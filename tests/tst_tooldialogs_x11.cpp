#include "backgroundslibrary.h"
#include "handscoordmap.h"
#include "handslibrary.h"
#include "imagelibrary.h"
#include "media.h"
#include "musiclibrary.h"
#include "projectsettings.h"
#include "scribeo.h"
#include "textdialog.h"
#include "videodialog.h"
#include "vodialog.h"
#include "x11.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

X11::OwnDisplay* display = nullptr;

// How long a dialog may take to be answered by typed keys. A dialog that
// takes the keys closes within a second or two; one that swaps the focus
// with its tool window never does.
const int kAnswerBoundMs = 20000;

// Answers the dialogs that a tool window opens the way a user does: waits
// until a dialog of the expected kind is shown and holds the keyboard focus,
// then types into it through the X server (a full path into a file dialog's
// name field, say) and presses Return. xdotool runs beside the event loop,
// so a program whose windows pass the focus back and forth keeps doing so
// while the keys arrive. A dialog still open after the bound is rejected so
// that the test can go on and report the hang.
class DialogAnswerer : public QObject
{
public:
    // Each step is "Class:text": a dialog inheriting Class gets text typed
    // and Return. A leading "?" makes the step optional: it is passed over
    // when another dialog comes first.
    explicit DialogAnswerer(const QStringList& steps)
        : steps(steps)
    {
        connect(&poll, &QTimer::timeout, this, &DialogAnswerer::look);
        poll.start(100);
        // A program whose windows swap the focus endlessly handles nothing
        // but that, not even its timers: the watch runs on a thread of its
        // own and, at the bound, takes the window manager away, which ends
        // the swapping so that the dialogs can be closed.
        watch = std::thread([this] {
            std::unique_lock<std::mutex> lock(watchMutex);
            if (!watchEnd.wait_for(lock, std::chrono::milliseconds(kAnswerBoundMs),
                                   [this] { return done.load(); })) {
                timedOut = true;
                display->stopWindowManager();
            }
        });
    }

    ~DialogAnswerer() override
    {
        {
            std::lock_guard<std::mutex> lock(watchMutex);
            done = true;
        }
        watchEnd.notify_all();
        watch.join();
        if (timedOut)
            display->startWindowManager();
        if (typist.state() != QProcess::NotRunning) {
            typist.kill();
            typist.waitForFinished(5000);
        }
    }

    // Every step answered and no dialog left open, or given up.
    bool finished() const { return gaveUp || (next >= steps.size() && !openDialog()); }
    bool hung() const { return gaveUp; }
    QStringList seen;
    QString failure;

private:
    static QDialog* openDialog()
    {
        return qobject_cast<QDialog*>(QApplication::activeModalWidget());
    }

    static bool holdsFocus(QWidget* dialog)
    {
        QWidget* focus = QApplication::focusWidget();
        return dialog->isActiveWindow() && dialog->windowHandle()
               && dialog->windowHandle()->isExposed() && focus
               && (focus == dialog || dialog->isAncestorOf(focus));
    }

    void look()
    {
        if (finished())
            return;
        QDialog* dialog = openDialog();
        if (timedOut) {
            giveUp(dialog);
            return;
        }
        if (!dialog || typist.state() != QProcess::NotRunning)
            return;
        if (dialog == current) {
            pressReturnWhenTyped(dialog);
            return;
        }
        if (next >= steps.size())
            return;
        QString step = steps.at(next);
        const bool optional = step.startsWith('?');
        if (optional)
            step.remove(0, 1);
        const QString kind = step.section(':', 0, 0);
        if (!dialog->inherits(qPrintable(kind))) {
            if (optional)
                ++next;
            return;
        }
        if (!holdsFocus(dialog))
            return;
        seen << QString("%1 \"%2\"").arg(kind, dialog->windowTitle());
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            seen << box->text();
        current = dialog;
        typed = step.section(':', 1);
        returns = 0;
        ++next;
        if (typed.isEmpty())
            pressReturnWhenTyped(dialog);
        else
            typist.start("xdotool", {"type", "--delay", "20", typed});
    }

    // Return once the typed text stands whole in a field of the dialog; again
    // a second later while the dialog stays, since a completion list shown
    // over the field takes the first one.
    void pressReturnWhenTyped(QDialog* dialog)
    {
        if (!typed.isEmpty()) {
            bool whole = false;
            for (const QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                whole = whole || edit->text() == typed;
            if (!whole)
                return;
        }
        if (returns >= 4 || (returns > 0 && sinceReturn.elapsed() < 1000))
            return;
        ++returns;
        sinceReturn.start();
        typist.start("xdotool", {"key", "Return"});
    }

    void giveUp(QDialog* dialog)
    {
        gaveUp = true;
        poll.stop();
        failure = QString("after %1 s the dialogs of the steps %2 were not all answered (%3 "
                          "answered; open: %4): the program does not take typed input")
                      .arg(kAnswerBoundMs / 1000)
                      .arg(steps.join(", "))
                      .arg(next)
                      .arg(dialog ? dialog->windowTitle() : QString("none"));
        // Closed from inside, so that the exec() they hold returns.
        for (int i = 0; i < 5 && (dialog = openDialog()); ++i)
            dialog->reject();
    }

    QStringList steps;
    int next = 0;
    bool gaveUp = false;
    QPointer<QDialog> current;
    QString typed;
    int returns = 0;
    QElapsedTimer sinceReturn;
    QTimer poll;
    std::thread watch;
    std::mutex watchMutex;
    std::condition_variable watchEnd;
    std::atomic<bool> done{false};
    std::atomic<bool> timedOut{false};
    QProcess typist;
};

} // namespace

// Every dialog that a tool window opens (file, folder, colour and message
// boxes) is answered by typing into it in the real window under a window
// manager, and the program goes on afterwards: the tool window is active
// again and takes a click.
class TestToolDialogsX11 : public QObject
{
    Q_OBJECT

    Scribeo* window = nullptr;
    QTemporaryDir media;

    // A click through the X server while the program waits for input, as a
    // user's is: the pointer is moved first, and the click comes once the
    // program has seen the move.
    static void click(QWidget* widget)
    {
        QCoreApplication::processEvents();
        const QPoint p = widget->mapToGlobal(widget->rect().center());
        QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(p.x()),
                                      QString::number(p.y())});
        QTest::qWait(200);
        QProcess xdotool;
        xdotool.start("xdotool", {"click", "1"});
        if (!QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000))
            xdotool.kill();
    }

    static bool shown(QWidget* w)
    {
        return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
    }

    // The tool window of the row, opened through the toolbar as a user does,
    // with the button that opens its dialog and the one that closes it (none
    // where the window has no such button).
    struct Tool
    {
        QWidget* window = nullptr;
        QAbstractButton* opener = nullptr;
        QAbstractButton* closer = nullptr;
    };

    Tool open(const QString& which)
    {
        ToolbarPane& bar = window->toolbar;
        Tool tool;
        if (which == "picture" || which == "image library") {
            click(bar.imageButton);
            if (!QTest::qWaitFor([&] { return shown(bar.imageLibrary); }, 20000))
                return tool;
            ImageLibrary* library = bar.imageLibrary;
            if (which == "image library")
                return {library, library->addToLibraryButton, nullptr};
            QTest::qWait(300);
            click(library->loadExternalButton);
            ImageLoader* loader = &library->imageLoader;
            return {loader, loader->findChild<QPushButton*>("browseButton"),
                    loader->findChild<QPushButton*>("cancelButton")};
        }
        if (which == "music") {
            click(bar.musicButton);
            if (!QTest::qWaitFor([&] { return shown(bar.musicLibrary); }, 20000))
                return tool;
            if (MusicLibrary* w = bar.musicLibrary)
                return {w, &w->browseButton, &w->cancelButton};
        } else if (which == "voice-over") {
            click(bar.voiceButton);
            if (!QTest::qWaitFor([&] { return shown(bar.voDialog); }, 20000))
                return tool;
            if (VODialog* w = bar.voDialog)
                return {w, &w->browseButton, &w->cancelButton};
        } else if (which == "video") {
            click(bar.videoButton);
            if (!QTest::qWaitFor([&] { return shown(bar.videoDialog); }, 20000))
                return tool;
            if (VideoDialog* w = bar.videoDialog)
                return {w, &w->browseButton, &w->cancelButton};
        } else if (which == "text") {
            click(bar.textButton);
            if (!QTest::qWaitFor([&] { return shown(bar.textDialog); }, 20000))
                return tool;
            if (TextDialog* w = bar.textDialog)
                return {w, &w->colorButton, &w->cancelButton};
        } else if (which == "settings") {
            click(bar.settingsButton);
            if (!QTest::qWaitFor([&] { return shown(bar.settingsDialog); }, 20000))
                return tool;
            if (ProjectSettings* w = bar.settingsDialog)
                return {w, w->findChild<QPushButton*>("colorButton"),
                        w->findChild<QPushButton*>("cancelButton")};
        } else if (which == "backgrounds") {
            click(bar.backgroundsButton);
            if (!QTest::qWaitFor([&] { return shown(bar.backgroundsLibrary); }, 20000))
                return tool;
            if (BackgroundsLibrary* w = bar.backgroundsLibrary)
                return {w, w->addToLibraryButton, w->removeButton};
        }
        return tool;
    }

    // What the tool window took from the answered dialog; empty when right.
    QString resultProblem(const QString& which, QWidget* tool, const QString& answer,
                          const QStringList& seen)
    {
        auto differ = [](const QString& got, const QString& want) {
            return got == want ? QString() : QString("took \"%1\", not \"%2\"").arg(got, want);
        };
        if (which == "picture")
            return differ(tool->findChild<QLineEdit*>("pathEdit")->text(), answer);
        if (which == "music")
            return differ(static_cast<MusicLibrary*>(tool)->currentFile, answer);
        if (which == "voice-over")
            return differ(static_cast<VODialog*>(tool)->sourceFile, answer);
        if (which == "video")
            return differ(tool->findChild<QLineEdit*>("pathEdit")->text(), answer);
        if (which == "text")
            return differ(static_cast<TextDialog*>(tool)->textColor.name(), "#ffffff");
        if (which == "settings") {
            const QImage swatch =
                tool->findChild<QLabel*>("swatch")->pixmap(Qt::ReturnByValue).toImage();
            return differ(QColor(swatch.pixel(swatch.rect().center())).name(), "#ffffff");
        }
        // The libraries refuse the root folder with a warning.
        return seen.join('\n').contains("root folder") ? QString()
                                                        : "no refusal of the root folder";
    }

    QList<QWidget*> toolWindows() const
    {
        const ToolbarPane& bar = window->toolbar;
        QList<QWidget*> windows{bar.musicLibrary.data(),  bar.voDialog.data(),
                                bar.videoDialog.data(),   bar.textDialog.data(),
                                bar.settingsDialog.data(), bar.backgroundsLibrary.data(),
                                bar.handsLibrary.data()};
        // The loader before its library, which it stands over.
        if (bar.imageLibrary)
            windows << &bar.imageLibrary->imageLoader << bar.imageLibrary.data();
        windows.removeAll(nullptr);
        return windows;
    }

    // Every tool window closed; true when the main window is active again.
    bool closeTools()
    {
        for (QWidget* w : toolWindows())
            w->close();
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 10000);
    }

private slots:
    void initTestCase()
    {
        SCB_NEED_OWN_DISPLAY(display);
        QVERIFY(media.isValid());
        QVERIFY(TestMedia::makeTone(media.filePath("tone.mp3"), 0.5));
        QVERIFY(TestMedia::makeClip(media.filePath("clip.mp4"), 0.4, false));
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int y = 30; y < 90; ++y)
            for (int x = 40; x < 120; ++x)
                picture.setPixel(x, y, qRgb(20, 40, 160));
        QVERIFY(picture.save(media.filePath("picture.png")));

        QDir::setCurrent(SCB_APP_DIR);
        initHandsCoordMap();
        window = new Scribeo();
        window->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(shown(window) && window->width() >= 1200, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 10000);
    }

    void dialogsTakeTypedInput_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("answer");
        const QString picture = media.filePath("picture.png");
        const QString tone = media.filePath("tone.mp3");
        const QString clip = media.filePath("clip.mp4");
        QTest::newRow("picture import: Browse") << "picture" << QStringList{"QFileDialog:" + picture}
                                                << picture;
        QTest::newRow("music: Browse...") << "music" << QStringList{"QFileDialog:" + tone} << tone;
        // Without a recording device the window says so once, as it is made.
        QTest::newRow("voice-over: Browse...")
            << "voice-over" << QStringList{"?QMessageBox:", "QFileDialog:" + tone} << tone;
        QTest::newRow("video import: Browse...") << "video" << QStringList{"QFileDialog:" + clip}
                                                 << clip;
        QTest::newRow("text: colour") << "text" << QStringList{"QColorDialog:"} << QString();
        QTest::newRow("settings: Color") << "settings" << QStringList{"QColorDialog:"}
                                         << QString();
        QTest::newRow("image library: Add To Library, then its warning")
            << "image library" << QStringList{"QFileDialog:/", "QMessageBox:"} << QString();
        QTest::newRow("backgrounds: Add To Library, then its warning")
            << "backgrounds" << QStringList{"QFileDialog:/", "QMessageBox:"} << QString();
    }

    void dialogsTakeTypedInput()
    {
        QFETCH(QString, which);
        QFETCH(QStringList, steps);
        QFETCH(QString, answer);
        // A background colour that white can be told from.
        ProjectSettings::bgColor = "#123456";

        DialogAnswerer answerer(steps);
        const Tool tool = open(which);
        QVERIFY2(tool.window && tool.opener, qPrintable(which + " did not open"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(tool.window) && tool.window->isActiveWindow(), 20000);
        QTest::qWait(300);

        click(tool.opener);
        const bool answered = QTest::qWaitFor([&] { return answerer.finished(); },
                                              kAnswerBoundMs + 10000);
        const QString problem = answered && !answerer.hung()
                                    ? resultProblem(which, tool.window, answer, answerer.seen)
                                    : QString();
        if (!answered || answerer.hung() || !problem.isEmpty())
            (void)closeTools();
        QVERIFY2(answered, "the dialogs were neither answered nor given up");
        QVERIFY2(!answerer.hung(), qPrintable(answerer.failure));
        QVERIFY2(problem.isEmpty(), qPrintable(problem + "\n" + answerer.seen.join('\n')));

        // The program goes on: its tool window is active again and takes a click.
        QTRY_VERIFY_WITH_TIMEOUT(tool.window->isActiveWindow(), 10000);
        if (tool.closer) {
            QTest::qWait(200);
            click(tool.closer);
            QTRY_VERIFY_WITH_TIMEOUT(!tool.window->isVisible(), 10000);
        }
        QVERIFY(closeTools());
        ProjectSettings::bgColor = "#FFFFFF";
    }

    void cleanupTestCase()
    {
        if (!window)
            return;
        ToolbarPane& bar = window->toolbar;
        for (QWidget* w : QList<QWidget*>{bar.imageLibrary.data(), bar.musicLibrary.data(),
                                          bar.voDialog.data(), bar.videoDialog.data(),
                                          bar.textDialog.data(), bar.settingsDialog.data(),
                                          bar.backgroundsLibrary.data(), bar.handsLibrary.data()})
            delete w;
        delete window;
    }
};

int main(int argc, char* argv[])
{
    X11::OwnDisplay own;
    if (own.started()) {
        display = &own;
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    TestToolDialogsX11 test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tooldialogs_x11.moc"
