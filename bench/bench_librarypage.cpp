// Milliseconds to show one page of each library window, as a click on a
// folder or on "Next" does on the GUI thread: 30 clip-art thumbnails of the
// largest picture folder, 12 backgrounds, 12 big hands. Each page is loaded
// and painted. Beside each figure: the same bitmaps decoded whole and scaled
// (the reference that reading at thumbnail size saves), measured in this run.
// Reads the library laid out in build/app/LIBRARY.

#include "libraryimagegrid.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QPixmap>

#include <cstdio>
#include <functional>

namespace {

const int kRuns = 5;

double bestMs(const std::function<void()>& work)
{
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = qMin(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

double pageMs(int libraryType, int pageSize, const QString& folder)
{
    LibraryImageGrid grid;
    grid.libraryType = libraryType;
    grid.pageSize = pageSize;
    grid.resize(420, 1300);
    return bestMs([&] {
        grid.loadFolder(folder, 1);
        grid.grab();
    });
}

double wholeDecodeMs(const QStringList& files)
{
    return bestMs([&] {
        for (const QString& f : files)
            QPixmap(f).scaled(120, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
}

QString largestFolder(const QString& root, const QStringList& filters)
{
    QString best;
    int most = -1;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString dir = it.next();
        const int n = QDir(dir).entryList(filters, QDir::Files).size();
        if (n > most) {
            most = n;
            best = dir;
        }
    }
    return best;
}

void report(const char* what, int libraryType, int pageSize, const QString& folder)
{
    LibraryImageGrid probe;
    probe.libraryType = libraryType;
    const QStringList files = probe.pictureFiles(folder).mid(0, pageSize);
    std::printf("%-34s %2d pictures  page %7.1f ms", what, int(files.size()),
                pageMs(libraryType, pageSize, folder));
    if (libraryType != LIBRARY_SVG)
        std::printf("   (decoded whole and scaled: %7.1f ms)", wholeDecodeMs(files));
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString library = QCoreApplication::applicationDirPath() + "/../app/LIBRARY";
    if (!QDir(library).exists()) {
        std::fprintf(stderr, "no library at %s: build first\n", qPrintable(library));
        return 1;
    }
    std::printf("best of %d runs; a page should come within 100 ms to feel immediate\n", kRuns);
    report("image library, largest folder", LIBRARY_SVG, 30,
           largestFolder(library + "/IMAGE", LibraryImageGrid::nameFilters(LIBRARY_SVG)));
    report("backgrounds, largest folder", LIBRARY_BACKGROUND, 12,
           largestFolder(library + "/BACKGROUND", LibraryImageGrid::nameFilters(LIBRARY_BACKGROUND)));
    report("hands, 1200 px WhiteMale", LIBRARY_HAND, 12, ":/res/hands/1200_draw/WhiteMale");
    report("hands, 750 px WhiteMale", LIBRARY_HAND, 12, ":/res/hands/750_draw/WhiteMale");
    return 0;
}
