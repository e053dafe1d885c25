// Word wrapping of a long pasted text in the text window: prints the
// milliseconds to wrap 30,000 characters beside the limit of one second, for
// a text without spaces and for a text of words, at the smallest and the
// default size of the window. The way it was first written (the whole line
// measured again at every character) is timed on a tenth of the text for
// comparison.

#include "benchtools.h"
#include "textdialog.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QRandomGenerator>

#include <cstdio>

namespace {

const int kCharacters = 30000;
const int kCanvasWidth = 640;
const double kLimitMs = 1000;

QString words(int length)
{
    QRandomGenerator random(99);
    QString text;
    while (text.size() < length) {
        text += ' ';
        const int letters = 1 + random.bounded(10);
        for (int k = 0; k < letters; ++k)
            text += QChar('a' + random.bounded(26));
    }
    return text.left(length);
}

QString firstWayOfWrapping(QString text, const QFontMetrics& metrics, int width)
{
    int lastSpace = -1;
    int lineStart = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char(' '))
            lastSpace = i;
        if (metrics.horizontalAdvance(text.mid(lineStart, i - lineStart + 1)) > width
            && lastSpace >= 0) {
            text[lastSpace] = QLatin1Char('\n');
            lineStart = lastSpace + 1;
        }
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    BenchTools::setUpQuietOffscreen();
    QApplication app(argc, argv);

    const struct
    {
        const char* name;
        QString text;
    } texts[] = {{"without spaces", QString(kCharacters, 'x')}, {"of words", words(kCharacters)}};

    for (int pixels : {12, 72}) {
        QFont font("DejaVu Sans");
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        for (const auto& t : texts) {
            QString wrapped;
            const double ms = BenchTools::medianMs(3, [&] {
                wrapped = TextDialog::wordWrapText(t.text, metrics, kCanvasWidth);
            });
            const QString tenth = t.text.left(kCharacters / 10);
            const double firstMs = BenchTools::medianMs(
                1, [&] { firstWayOfWrapping(tenth, metrics, kCanvasWidth); });
            std::printf("%d px, %d characters %s: %.1f ms (limit %.0f ms); first way on %d "
                        "characters: %.1f ms\n",
                        pixels, kCharacters, t.name, ms, kLimitMs, int(tenth.size()), firstMs);
        }
    }
    return 0;
}
