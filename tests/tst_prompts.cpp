/*
 * Checks Prompts::question and Prompts::openUrl against the real modal message boxes they show.
 * Each test arms a zero-delay timer before the call, and the timer fires inside the box's own
 * event loop. It finds the box as the active modal widget, records what the box shows, and answers
 * it with a key or by closing it. Only then does the call return, and the recorded values and the
 * answer are compared.
 */
#include "prompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The real message boxes behind Prompts, answered with the keyboard.
class TestPrompts : public QObject
{
    Q_OBJECT

private slots:
    void questionTakesItsDefaultOnReturn_data()
    {
        QTest::addColumn<int>("defaultButton");
        QTest::newRow("default No: Return keeps what is there")
            << int(QMessageBox::No);
        QTest::newRow("default Yes") << int(QMessageBox::Yes);
    }

    void questionTakesItsDefaultOnReturn()
    {
        QFETCH(int, defaultButton);
        // Starts as NoButton, so the check below fails if the timer never found a box.
        QMessageBox::StandardButton shownDefault = QMessageBox::NoButton;
        QString shownText;
        // The timer must be armed before the call, because question does not return until the box
        // is answered. With a zero delay it fires once the box's modal loop is running.
        QTimer::singleShot(0, this, [&]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shownDefault = box->standardButton(box->defaultButton());
            shownText = box->text();
            // Return presses the box's default button, so the answer must equal the default passed
            // in, whether that is Yes or No.
            QTest::keyClick(box, Qt::Key_Return);
        });
        const QMessageBox::StandardButton answer = Prompts::question(
            nullptr, "Save Project", "proj.scb3 already exists. Do you want to replace it?",
            QMessageBox::Yes | QMessageBox::No, QMessageBox::StandardButton(defaultButton));
        QCOMPARE(shownText, QString("proj.scb3 already exists. Do you want to replace it?"));
        QCOMPARE(int(shownDefault), defaultButton);
        QCOMPARE(int(answer), defaultButton);
    }

    // A question that can be gone back from: Cancel is what Escape and
    // closing the box answer, whatever the default is.
    void escapeAndClosingTheBoxAnswerCancel_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::newRow("Escape") << false;
        QTest::newRow("the box closed") << true;
    }

    void escapeAndClosingTheBoxAnswerCancel()
    {
        QFETCH(bool, closing);
        QString shownTitle;
        QTimer::singleShot(0, this, [&]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shownTitle = box->windowTitle();
            // Closing the box and pressing Escape both take its escape button. With Yes, No and
            // Cancel offered, the expected answer is Cancel even though Yes is the default.
            if (closing)
                box->close();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        const QMessageBox::StandardButton answer = Prompts::question(
            nullptr, "Save Project?", "Do you want to save the current project?",
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        QCOMPARE(shownTitle, QString("Save Project?"));
        QCOMPARE(answer, QMessageBox::Cancel);
    }

    // The offscreen platform has no desktop to open anything with, as a
    // desktop without an opener installed: the real box names what was not
    // opened.
    void whatTheDesktopCannotOpenIsNamed_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("named");
        // The space and the '#' make the URL text differ from the file path, so the message must
        // name the local path. A web address is named exactly as given.
        const QString film = dir.filePath("my film #1.mp4");
        QTest::newRow("a film: its path") << QUrl::fromLocalFile(film).toString() << film;
        QTest::newRow("a web page: its address")
            << "https://example.com/help?topic=export" << "https://example.com/help?topic=export";
    }

    void whatTheDesktopCannotOpenIsNamed()
    {
        QFETCH(QString, address);
        QFETCH(QString, named);
        // On another platform a real opener could launch, no box would appear, and the timer would
        // have nothing to answer.
        if (QGuiApplication::platformName() != "offscreen")
            QSKIP("only the offscreen platform is sure to have no desktop to open with");
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        QString shownText;
        QTimer::singleShot(0, this, [&]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shownIcon = box->icon();
            shownText = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        // openUrl reports the failure with false, after the warning box has been answered.
        QVERIFY(!Prompts::openUrl(QUrl(address)));
        QCOMPARE(shownIcon, QMessageBox::Warning);
        QCOMPARE(shownText, "No program was found to open " + named + ".\nPlease open it by hand.");
    }

private:
    // Only supplies a directory for the film path; no file is created in it.
    QTemporaryDir dir;
};

QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
