/*
 * Checks the message handler scbMessageOutput by capturing the stderr and stdout descriptors
 * around one call and comparing the bytes each one received. The data-driven case feeds every
 * message type with a fixed context and expects one "Type: message (file:line, function)" line on
 * stderr, nothing on stdout, and no output at all for info messages. The other two cases cover a
 * default-constructed context and the handler reached through qDebug once it is installed.
 */
#include "scbmessageoutput.h"
#include "stderrcapture.h"

#include <QtTest>

class TestMessageLog : public QObject
{
    Q_OBJECT

private slots:
    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("debug") << int(QtDebugMsg) << QByteArray("Debug: hello (f.cpp:12, void f())\n");
        QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("Warning: hello (f.cpp:12, void f())\n");
        QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("Critical: hello (f.cpp:12, void f())\n");
        QTest::newRow("fatal prints and returns") << int(QtFatalMsg)
                                                  << QByteArray("Fatal: hello (f.cpp:12, void f())\n");
        QTest::newRow("info prints nothing") << int(QtInfoMsg) << QByteArray();
    }

    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, expected);
        // The file, line and function given here are what fill the parentheses of every expected
        // line in the table.
        const QMessageLogContext context("f.cpp", 12, "void f()", "default");
        FdCapture err(STDERR_FILENO);
        // Stdout is captured as well, so that the test also proves the handler writes nothing
        // there.
        FdCapture out(STDOUT_FILENO);
        scbMessageOutput(QtMsgType(type), context, "hello");
        QCOMPARE(err.text(), expected);
        QCOMPARE(out.text(), QByteArray());
    }

    void contextWithoutNames()
    {
        const QMessageLogContext empty;
        FdCapture err;
        scbMessageOutput(QtWarningMsg, empty, "no context");
        QCOMPARE(err.text(), QByteArray("Warning: no context (:0, )\n"));
    }

    void installedHandlerNamesTheSource()
    {
        QtMessageHandler previous = qInstallMessageHandler(scbMessageOutput);
        FdCapture err;
        qDebug() << "through the handler";
        const QByteArray line = err.text();
        // The previous handler is put back before the check, so it is restored whether or not the
        // check passes.
        qInstallMessageHandler(previous);
        QVERIFY2(line.startsWith("Debug: through the handler (") && line.contains("tst_messagelog.cpp:")
                     && line.contains("installedHandlerNamesTheSource") && line.endsWith(")\n"),
                 line.constData());
    }
};

QTEST_GUILESS_MAIN(TestMessageLog)
#include "tst_messagelog.moc"
