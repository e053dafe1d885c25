// Build-time tool: paints the background library, a dozen JPEG pictures of
// our own in four topic folders.
//
//   scb_bggen out_folder
//
// Every picture is 1920x1080, the largest canvas, and comes out the same on
// every build: the grain of paper and chalkboards is drawn from fixed seeds.
// The canvas draws a background at its own size from its top-left corner, so
// a smaller canvas shows the picture's top-left part: nothing is centred on
// the picture, and every pattern reads the same whatever part is shown.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cstdio>
#include <functional>

namespace {

const int kWidth = 1920;
const int kHeight = 1080;
const int kQuality = 90;

// Fine grain: every pixel moved up or down by at most `amount` levels.
void addGrain(QImage& image, int amount, quint32 seed)
{
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int d = random.bounded(-amount, amount + 1);
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255),
                           qBound(0, qBlue(c) + d, 255));
        }
    }
}

// Soft blotches of a colour, as chalk wiped off a board leaves them.
void addSmudges(QPainter& p, const QColor& colour, int count, quint32 seed)
{
    QRandomGenerator random(seed);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QPointF centre(random.bounded(kWidth), random.bounded(kHeight));
        const qreal radius = 60 + random.bounded(220);
        QColor inner = colour;
        inner.setAlpha(5 + random.bounded(10));
        QColor outer = colour;
        outer.setAlpha(0);
        QRadialGradient g(centre, radius);
        g.setColorAt(0, inner);
        g.setColorAt(1, outer);
        p.setBrush(g);
        p.drawEllipse(centre, radius * 1.6, radius);
    }
}

void verticalGradient(QPainter& p, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(0, 0, 0, kHeight);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(0, 0, kWidth, kHeight, g);
}

void gridLines(QPainter& p, int step, const QColor& colour, qreal width)
{
    p.setPen(QPen(colour, width));
    for (int x = step; x < kWidth; x += step)
        p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, kHeight));
    for (int y = step; y < kHeight; y += step)
        p.drawLine(QPointF(0, y + 0.5), QPointF(kWidth, y + 0.5));
}

void paper(QPainter& p, const QColor& colour)
{
    p.fillRect(0, 0, kWidth, kHeight, colour);
}

// As many blotches on every part of the picture as on any other.
void board(QPainter& p, const QColor& colour, quint32 seed)
{
    p.fillRect(0, 0, kWidth, kHeight, colour);
    addSmudges(p, Qt::white, 135, seed);
}

struct Background
{
    const char* path;
    int grain;
    std::function<void(QPainter&)> paint;
};

const QList<Background>& backgrounds()
{
    static const QList<Background> list = {
        {"Paper/White Paper.jpg", 3, [](QPainter& p) { paper(p, QColor("#fbfaf6")); }},
        {"Paper/Cream Paper.jpg", 4,
         [](QPainter& p) {
             paper(p, QColor("#f6efdc"));
             addSmudges(p, QColor("#b89a62"), 90, 21);
         }},
        {"Paper/Lined Paper.jpg", 2,
         [](QPainter& p) {
             paper(p, QColor("#fdfdfb"));
             p.setPen(QPen(QColor("#a9c7e8"), 2));
             for (int y = 96; y < kHeight; y += 36)
                 p.drawLine(0, y, kWidth, y);
             p.setPen(QPen(QColor("#e8a0a0"), 2));
             p.drawLine(120, 0, 120, kHeight);
         }},
        {"Chalkboard/Green Chalkboard.jpg", 5,
         [](QPainter& p) { board(p, QColor("#2f4a3a"), 11); }},
        {"Chalkboard/Black Chalkboard.jpg", 5,
         [](QPainter& p) { board(p, QColor("#262a2b"), 12); }},
        {"Chalkboard/Slate.jpg", 6, [](QPainter& p) { board(p, QColor("#3b4754"), 13); }},
        {"Grid/Graph Paper.jpg", 2,
         [](QPainter& p) {
             paper(p, QColor("#fcfdff"));
             gridLines(p, 16, QColor("#d6e4f2"), 1);
             gridLines(p, 80, QColor("#a8c4e0"), 1.5);
         }},
        {"Grid/Dot Grid.jpg", 2,
         [](QPainter& p) {
             paper(p, QColor("#fefefe"));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor("#b8bcc4"));
             for (int y = 20; y < kHeight; y += 40) {
                 for (int x = 20; x < kWidth; x += 40)
                     p.drawEllipse(QPointF(x, y), 2.2, 2.2);
             }
         }},
        {"Grid/Engineering Grid.jpg", 2,
         [](QPainter& p) {
             paper(p, QColor("#f3f8ee"));
             gridLines(p, 20, QColor("#cfe3c0"), 1);
             gridLines(p, 100, QColor("#9cc784"), 1.5);
         }},
        {"Gradients/Morning Sky.jpg", 1,
         [](QPainter& p) { verticalGradient(p, QColor("#bfdcf5"), QColor("#fbfdff")); }},
        {"Gradients/Peach.jpg", 1,
         [](QPainter& p) { verticalGradient(p, QColor("#ffe3cf"), QColor("#fff6f2")); }},
        // Light from the top-left corner, which every canvas shows.
        {"Gradients/Soft Light.jpg", 1,
         [](QPainter& p) {
             QRadialGradient g(QPointF(0, 0), kWidth);
             g.setColorAt(0, QColor("#fffdf5"));
             g.setColorAt(0.45, QColor("#eef0f4"));
             g.setColorAt(1, QColor("#e3e6ef"));
             p.fillRect(0, 0, kWidth, kHeight, g);
         }},
    };
    return list;
}

bool make(const QDir& out, const Background& bg, quint32 seed)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        bg.paint(p);
    }
    if (bg.grain > 0)
        addGrain(image, bg.grain, seed);
    const QString file = out.filePath(bg.path);
    if (!QDir().mkpath(QFileInfo(file).path()) || !image.save(file, "JPG", kQuality)) {
        std::fprintf(stderr, "scb_bggen: cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: scb_bggen out_folder\n");
        return 2;
    }
    const QDir out(app.arguments().at(1));
    quint32 seed = 1;
    for (const Background& bg : backgrounds()) {
        if (!make(out, bg, seed++))
            return 1;
    }
    return 0;
}
