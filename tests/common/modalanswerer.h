#ifndef MODALANSWERER_H
#define MODALANSWERER_H

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

// Answers the real modal dialogs that the code under test opens, in the
// order they come: the first with the first action, the second with the
// second, and so on; a dialog beyond the actions is rejected, so that a
// question the test did not expect ends instead of waiting for a user. The
// title of every dialog answered is kept, in order. A dialog that is still
// open long after its answer is rejected and noted as "(still open)", so that
// the test fails instead of hanging.
class ModalAnswerer : public QObject
{
public:
    using Action = std::function<void(QDialog*)>;

    explicit ModalAnswerer(const QList<Action>& actions)
        : actions(actions)
    {
        connect(&poll, &QTimer::timeout, this, &ModalAnswerer::look);
        poll.start(10);
    }

    QStringList titles;

    // Goes away from a window as a user would: "Escape", or "the close
    // button" of its title bar as the window system hands it on.
    static void dismiss(QWidget* window, const QString& how)
    {
        if (how == "Escape") {
            QTest::keyClick(window, Qt::Key_Escape);
        } else {
            QCloseEvent close;
            QCoreApplication::sendEvent(window->windowHandle(), &close);
        }
    }

private:
    void look()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // One answer per dialog: a box that ignores its answer is not pressed
        // again.
        if (answered.contains(dialog)) {
            if (sinceAnswer.elapsed() > kHangGuardMs) {
                titles << "(still open)";
                dialog->reject();
            }
            return;
        }
        answered << dialog;
        sinceAnswer.start();
        titles << dialog->windowTitle();
        if (answered.size() <= actions.size())
            actions.at(answered.size() - 1)(dialog);
        else
            dialog->reject();
    }

    static const int kHangGuardMs = 30000;
    QList<Action> actions;
    QList<QPointer<QDialog>> answered;
    QElapsedTimer sinceAnswer;
    QTimer poll;
};

#endif // MODALANSWERER_H
