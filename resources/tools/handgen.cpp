// Build-time tool: makes one hand picture from our base drawings.
//
//   scb_handgen drawings_dir out.png pose tool[:colour] tone age sex height angle scale tip
//
// pose     a base drawing "pose_<pose>.svg"; a draw pose holds the drawing
//          "tool_<tool>.svg" where it says <!--TOOL--> ("none" for drag hands)
// colour   optional paint of the tool as rrggbb (marker ink, crayon wax, chalk,
//          brush paint)
// tone     "white", "brown" or "black": recolours the skin
// age/sex  "adult" or "child", "female" or "male": size, nails and sleeve
// height   of the picture in pixels
// angle    degrees the drawing is turned about its tip (clockwise)
// scale    extra size factor of the hand
// tip      "x,y": the pixel the tip must fall on, or "auto" to let the picture
//          start a small margin from the drawing
//
// The drawings mark the pen tip (or the grip of a drag hand) with an element
// whose id is "tip". The picture is cut at its height (the arm runs off the
// bottom) and just right of the drawing; the pixel of the tip is written into
// the PNG as the text "Tip" and printed, so that the hand-tip table can be
// checked against the picture. A picture that would come out wrong (cut at the
// top or left, tip off the tool) is not written and the tool fails.
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QtMath>
#include <algorithm>
#include <cstdio>

namespace {

struct Picture {
    QString drawings;
    QString out;
    QString pose;
    QString tool;
    QString paint;
    QString tone;
    bool child = false;
    bool female = false;
    int height = 0;
    qreal angle = 0;
    qreal scale = 1;
    bool autoTip = true;
    QPoint tip;
};

// The drawings are coloured as a white man's hand in a navy sleeve; each of
// these colours is swapped for the picture's own: skin, its shadow, its
// outline and its light.
const char* const kSkin[] = {"#f1c6a3", "#dba27c", "#b97c58", "#fbe3cf"};

QStringList skinColours(const QString& tone)
{
    if (tone == "brown")
        return {"#c68c5d", "#a5703f", "#754726", "#dca77a"};
    if (tone == "black")
        return {"#6e4631", "#553322", "#3a2114", "#8a5a40"};
    return {kSkin[0], kSkin[1], kSkin[2], kSkin[3]};
}

const char* const kNail = "#f6d6cc";

// Grown women's nails are painted; children's and men's keep a tint of the skin.
QString nailColour(const Picture& pic)
{
    if (pic.female && !pic.child)
        return "#c8385f";
    if (pic.tone == "brown")
        return "#e6bfa3";
    if (pic.tone == "black")
        return "#c49a84";
    return kNail;
}

const char* const kSleeve[] = {"#3a5a8c", "#2a4268", "#5676a8", "#e9edf2"};
const char* const kPaint = "#d32f2f";

QStringList sleeveColours(bool child, bool female)
{
    if (child && female)
        return {"#e8609a", "#c2447b", "#f28ab5", "#fff3c4"};
    if (child)
        return {"#3fa34d", "#2c7d38", "#62c06f", "#ffe08a"};
    if (female)
        return {"#7d3f7c", "#5e2c5d", "#9c5a9b", "#f4e9f3"};
    return {kSleeve[0], kSleeve[1], kSleeve[2], kSleeve[3]};
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "scb_handgen: cannot read %s\n", qPrintable(path));
        return {};
    }
    return file.readAll();
}

// The drawing's inner content, without the <svg> element around it.
QString innerSvg(const QString& svg)
{
    const int open = svg.indexOf("<svg");
    const int start = svg.indexOf('>', open) + 1;
    const int end = svg.lastIndexOf("</svg>");
    return open < 0 || start <= 0 || end < start ? QString() : svg.mid(start, end - start);
}

QString composeSvg(const Picture& pic)
{
    QString svg = QString::fromUtf8(readFile(pic.drawings + "/pose_" + pic.pose + ".svg"));
    if (pic.tool != "none") {
        QString tool = innerSvg(QString::fromUtf8(readFile(pic.drawings + "/tool_" + pic.tool + ".svg")));
        if (!pic.paint.isEmpty())
            tool.replace(kPaint, "#" + pic.paint, Qt::CaseInsensitive);
        svg.replace("<!--TOOL-->", tool);
    }
    const QStringList skin = skinColours(pic.tone);
    for (int i = 0; i < skin.size(); ++i)
        svg.replace(kSkin[i], skin[i], Qt::CaseInsensitive);
    const QStringList sleeve = sleeveColours(pic.child, pic.female);
    for (int i = 0; i < sleeve.size(); ++i)
        svg.replace(kSleeve[i], sleeve[i], Qt::CaseInsensitive);
    svg.replace(kNail, nailColour(pic), Qt::CaseInsensitive);
    return svg;
}

// Bounding box of the pixels that are not fully transparent.
QRect opaqueBounds(const QImage& image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Our drawings are flat colours with soft edges: the 256 most frequent colours
// keep them as they are and make the compiled-in pictures a third of the size.
QImage toPalette(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Counted by runs: most of a line is one fill.
        for (int x = 0; x < image.width();) {
            const QRgb colour = qAlpha(line[x]) == 0 ? 0 : line[x];
            int end = x + 1;
            while (end < image.width() && (line[end] == colour || (colour == 0 && qAlpha(line[end]) == 0)))
                ++end;
            counts[colour] += end - x;
            x = end;
        }
    }
    QVector<QPair<int, QRgb>> byCount;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byCount.append({it.value(), it.key()});
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QVector<QRgb> table;
    for (int i = 0; i < byCount.size() && i < 256; ++i)
        table.append(byCount[i].second);
    return image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
}

QImage render(QSvgRenderer& renderer, const QTransform& transform, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(transform);
    renderer.render(&painter, renderer.viewBoxF());
    return image;
}

// Drawing coordinates to picture pixels: turned about the tip and scaled, the
// tip landing on the centre of the pixel `tipPixel`.
QTransform placement(const QPointF& tipDoc, const QPointF& tipPixel, qreal angle, qreal scale)
{
    QTransform t;
    t.translate(tipPixel.x(), tipPixel.y());
    t.rotate(angle);
    t.scale(scale, scale);
    t.translate(-tipDoc.x(), -tipDoc.y());
    return t;
}

// Where the tip falls when the picture starts `margin` pixels from the top and
// the left of the drawing: a small draft shows how far the drawing reaches
// beyond its tip.
QPoint autoTip(QSvgRenderer& renderer, const QPointF& tipDoc, const Picture& pic, qreal scale, int margin)
{
    const qreal draft = 0.25;
    const QSize draftSize(pic.height * 3 * draft, pic.height * 3 * draft);
    const QPointF draftTip(draftSize.width() / 2.0, draftSize.height() / 2.0);
    const QRect box = opaqueBounds(render(renderer, placement(tipDoc, draftTip, pic.angle, scale * draft), draftSize));
    return QPoint(qFloor((draftTip.x() - box.left()) / draft) + margin,
                  qFloor((draftTip.y() - box.top()) / draft) + margin);
}

// A picture whose drawing is cut at the top or the left, or whose tip misses
// the tool, would put the hand in the wrong place: such a line of the list
// stops the build. Only the chalk placed at (0, 0) runs off its corner.
QString fault(const QImage& image, const QRect& drawn, const Picture& pic, const QPoint& tip)
{
    if (!image.rect().contains(tip))
        return QString("tip %1,%2 outside the picture").arg(tip.x()).arg(tip.y());
    if ((drawn.left() == 0 || drawn.top() == 0) && pic.tip != QPoint(0, 0))
        return QString("drawing cut at %1,%2").arg(drawn.left()).arg(drawn.top());
    const int alpha = qAlpha(image.pixel(tip));
    if (alpha < 200)
        return QString("tip pixel nearly transparent (alpha %1)").arg(alpha);
    return {};
}

int make(const Picture& pic)
{
    QSvgRenderer renderer(composeSvg(pic).toUtf8());
    if (!renderer.isValid() || !renderer.elementExists("tip")) {
        std::fprintf(stderr, "scb_handgen: bad drawing for %s\n", qPrintable(pic.out));
        return 1;
    }
    const QPointF tipDoc = renderer.transformForElement("tip").map(renderer.boundsOnElement("tip").center());
    // The drawings are made for a grown man's hand in a 1200-pixel picture.
    const qreal scale = pic.height / 1200.0 * pic.scale * (pic.child ? 0.74 : 1.0) * (pic.female ? 0.9 : 1.0);
    const int margin = qMax(20, pic.height / 34);
    const QPoint tip = pic.autoTip ? autoTip(renderer, tipDoc, pic, scale, margin) : pic.tip;
    // One column more than the widest picture tells whether the drawing goes on.
    const QSize canvas(pic.height + 1, pic.height);
    const QImage drawing = render(renderer, placement(tipDoc, QPointF(tip) + QPointF(0.5, 0.5), pic.angle, scale), canvas);
    const QRect drawn = opaqueBounds(drawing);
    // An arm that runs off to the right is cut where a square picture ends.
    QImage image = toPalette(drawing.copy(0, 0, qMin(pic.height, drawn.right() + 1 + margin), canvas.height())
                                 .convertToFormat(QImage::Format_ARGB32));
    const QString problem = fault(image, drawn, pic, tip);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "scb_handgen: %s: %s\n", qPrintable(pic.out), qPrintable(problem));
        return 1;
    }
    image.setText("Tip", QString("%1,%2").arg(tip.x()).arg(tip.y()));
    QDir().mkpath(QFileInfo(pic.out).absolutePath());
    if (!image.save(pic.out, "PNG")) {
        std::fprintf(stderr, "scb_handgen: cannot write %s\n", qPrintable(pic.out));
        return 1;
    }
    std::printf("%s tip %d,%d size %dx%d\n", qPrintable(pic.out), tip.x(), tip.y(), image.width(), image.height());
    return 0;
}

bool parse(const QStringList& args, Picture& pic)
{
    if (args.size() != 12)
        return false;
    pic.drawings = args[1];
    pic.out = args[2];
    pic.pose = args[3];
    const QStringList tool = args[4].split(':');
    pic.tool = tool[0];
    pic.paint = tool.value(1);
    pic.tone = args[5];
    pic.child = args[6] == "child";
    pic.female = args[7] == "female";
    bool ok[4];
    pic.height = args[8].toInt(&ok[0]);
    pic.angle = args[9].toDouble(&ok[1]);
    pic.scale = args[10].toDouble(&ok[2]);
    pic.autoTip = args[11] == "auto";
    ok[3] = true;
    if (!pic.autoTip) {
        const QStringList xy = args[11].split(',');
        bool okx = false, oky = false;
        pic.tip = QPoint(xy.value(0).toInt(&okx), xy.value(1).toInt(&oky));
        ok[3] = xy.size() == 2 && okx && oky;
    }
    return ok[0] && ok[1] && ok[2] && ok[3] && pic.height > 0 && pic.scale > 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Painting into an image needs no window system: a core application is
    // enough and starts in a fraction of the time, which counts for hundreds
    // of pictures per build.
    QCoreApplication app(argc, argv);
    // The build runs many of these at once: threads of our own for image
    // conversions would only fight over the cores.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    Picture pic;
    if (!parse(app.arguments(), pic)) {
        std::fprintf(stderr, "usage: scb_handgen drawings_dir out.png pose tool[:colour] tone age sex "
                             "height angle scale tip|auto\n");
        return 2;
    }
    return make(pic);
}
