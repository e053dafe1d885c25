#ifndef FUZZSETUP_H
#define FUZZSETUP_H

#include "prompts.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <cstring>

// What every fuzzing driver does once, before its first input: an offscreen
// application whose log is silent (a line for every rejected input would
// cost more than the reading), and the seed inputs written on request.
namespace FuzzSetup {

inline void silent(QtMsgType, const QMessageLogContext&, const QString&) {}

inline void startApplication(char* program)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(silent);
    static int argc = 1;
    static char* argv[] = {program, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    Q_UNUSED(application)
}

// The folder named by "-scb_seeds=FOLDER" among the arguments, "" when none.
inline QString seedFolder(int argc, char** argv)
{
    const char* const flag = "-scb_seeds=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
            return QString::fromLocal8Bit(argv[i] + std::strlen(flag));
    }
    return QString();
}

// The application started; with "-scb_seeds=FOLDER", the driver's seed
// inputs are written there and the process ends.
template <typename WriteSeeds>
void start(int argc, char** argv, WriteSeeds writeSeeds)
{
    startApplication(argv[0]);
    const QString seeds = seedFolder(argc, argv);
    if (!seeds.isEmpty()) {
        writeSeeds(seeds);
        std::exit(0);
    }
}

inline void writeSeed(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(folder);
    QFile file(folder + "/" + name);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Answers every question as closing its window does: a driver never waits
// for a user (an open that warns of a track it leaves out, say).
class ClosedPrompts : public Prompts::Responder
{
public:
    QMessageBox::StandardButton message(QMessageBox::Icon, const QString&, const QString&,
                                        QMessageBox::StandardButtons,
                                        QMessageBox::StandardButton) override
    {
        return QMessageBox::NoButton;
    }
    QString fileName(Prompts::FileKind, const QString&, const QString&, const QString&) override
    {
        return QString();
    }
    QColor color(const QColor&) override { return QColor(); }
    bool openUrl(const QUrl&) override { return false; }
};

// A fault the sanitizers would not see: the fuzzer stops on it like on a crash.
inline void require(bool holds)
{
    if (!holds)
        std::abort();
}

// A small picture that the stroke reader turns into strokes.
inline QByteArray starSvg()
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"160\">"
           "<path d=\"M100 10 L130 150 L10 60 L190 60 L70 150 Z\" stroke=\"black\" "
           "fill=\"#f9a825\"/></svg>";
}

} // namespace FuzzSetup

#endif // FUZZSETUP_H
