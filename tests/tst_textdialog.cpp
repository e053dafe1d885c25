/*
 * Qt Test cases for the text dialog, built on small helpers that read, measure and render what the
 * dialog writes. The dialog is driven through its widgets, and the item it hands on through the
 * addTextToProject or updateText signal is caught and deleted by the test that caught it. The
 * outline file written to the working folder is checked two ways: parsed as SVG elements for
 * attributes and bounds, and rasterised, then compared pixel by pixel with Qt's own text drawing.
 * Word wrapping is checked against a slow per-character reference with a counting measure. cleanup
 * restores the canvas defaults and edit mode that several cases change.
 */
#include "fakeprompts.h"
#include "filesizelimit.h"
#include "pathitem.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "slide.h"
#include "textdialog.h"
#include "textitem.h"
#include "toolbarpane.h"
#include "utils.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// One filled path of an outline file, with the attributes it inherits.
struct OutlinePath
{
    // Each of the first three fields is the value found on the path or its nearest ancestor, or
    // empty when none sets it.
    QString fill;
    QString stroke;
    QString transform;
    QRectF bounds;
};

// Walks from the element up through its parents. The document node is not an element, so
// toElement() gives a null element and the loop ends there.
QString inherited(QDomElement element, const QString& name)
{
    for (; !element.isNull(); element = element.parentNode().toElement()) {
        if (element.hasAttribute(name))
            return element.attribute(name);
    }
    // Empty when neither the element nor any ancestor carries the attribute.
    return QString();
}

// The bounding box of every point named in path data (control points too).
QRectF pathDataBounds(const QString& data)
{
    // Picks out every signed decimal, with an optional exponent, and ignores the command letters
    // between them.
    static const QRegularExpression number(QStringLiteral("-?\\d+(\\.\\d+)?(e-?\\d+)?"));
    QVector<double> values;
    for (auto it = number.globalMatch(data); it.hasNext();)
        values << it.next().captured().toDouble();
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    // Numbers are taken in x,y pairs, so an odd trailing number is left out. The 1e9 starting
    // values are replaced by the first pair.
    for (int i = 0; i + 1 < values.size(); i += 2) {
        left = std::min(left, values[i]);
        right = std::max(right, values[i]);
        top = std::min(top, values[i + 1]);
        bottom = std::max(bottom, values[i + 1]);
    }
    // With no full pair the result is a null rectangle, not the inverted sentinel box.
    return values.size() < 2 ? QRectF() : QRectF(QPointF(left, top), QPointF(right, bottom));
}

// elementsByTagName lists paths in document order, so an index into the result follows the order
// in which the file writes them.
QList<OutlinePath> outlinePaths(const QDomDocument& doc)
{
    QList<OutlinePath> paths;
    const QDomNodeList nodes = doc.elementsByTagName("path");
    for (int i = 0; i < nodes.count(); ++i) {
        const QDomElement e = nodes.at(i).toElement();
        paths.append({inherited(e, "fill"), inherited(e, "stroke"), inherited(e, "transform"),
                      pathDataBounds(e.attribute("d"))});
    }
    return paths;
}

QDomDocument readSvg(const QString& path)
{
    QDomDocument doc;
    QFile file(path);
    // A file that cannot be opened or parsed gives an empty document, whose documentElement() is
    // null.
    if (file.open(QIODevice::ReadOnly))
        doc.setContent(&file);
    return doc;
}

QString mediaPath(const TextItem* item)
{
    // svgpath holds a bare file name, so the working folder path is put in front of it.
    return TEMP_WORK_PATH + item->svgpath;
}

int countNonBlank(const QString& text)
{
    // Spaces, tabs and line breaks are not counted. For example, "Hello world\n\nGqÅ!" gives 14,
    // one for each glyph that has an outline.
    return int(std::count_if(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); }));
}

QImage whiteImage(QSize size)
{
    // RGB32 has no alpha channel, so the renderings and Qt's drawing are compared on the same
    // opaque white ground.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The outline file drawn by Qt's SVG renderer at its own size.
QImage renderSvg(const QString& path)
{
    QSvgRenderer renderer(path);
    // The image takes the file's width and height, so its size can be compared directly with the
    // item's.
    QImage image = whiteImage(renderer.defaultSize());
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// The same lines as Qt's own text drawing places them: each line as one
// piece at its aligned offset, baselines one line spacing apart.
QImage drawnText(const QStringList& lines, const QFont& font, int alignment, QSize size)
{
    // The widest line sets the block width that each shorter line is aligned inside, in the same
    // way the dialog's lineOffset is tested below.
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    QImage image = whiteImage(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The first baseline sits one ascent below the top. Each later line adds one line spacing,
    // which gives empty lines their height too.
    int baseline = metrics.ascent();
    for (const QString& line : lines) {
        const int spare = widest - metrics.horizontalAdvance(line);
        // Centring halves the spare pixels with integer division. Any other alignment value is
        // placed at the left.
        const int offset = alignment == Qt::AlignRight    ? spare
                           : alignment == Qt::AlignCenter ? spare / 2
                                                          : 0;
        painter.drawText(QPoint(offset, baseline), line);
        baseline += metrics.lineSpacing();
    }
    return image;
}

bool dark(QRgb p)
{
    // qGray runs from 0 to 255. Antialiased edge pixels above 110 do not count as ink.
    return qGray(p) < 110;
}

// Dark pixels of a that have no dark pixel of b within one pixel.
int unmatchedInk(const QImage& a, const QImage& b, int* inkOfA = nullptr)
{
    // Only pixels that are dark in a are counted. A dark pixel in b anywhere in the 3x3 square
    // around the same spot matches it, which absorbs one-pixel shifts from rounding and
    // antialiasing.
    int unmatched = 0, ink = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!dark(a.pixel(x, y)))
                continue;
            ++ink;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const QPoint q(x + dx, y + dy);
                    // The contains check keeps neighbours outside b from being read. That also
                    // lets a and b differ in size.
                    found = b.rect().contains(q) && dark(b.pixel(q));
                }
            unmatched += !found;
        }
    }
    // The total ink of a is reported so that callers can set the unmatched count against it as a
    // share.
    if (inkOfA)
        *inkOfA = ink;
    return unmatched;
}

// A dialog of the given settings, driven through its controls.
struct Settings
{
    // The defaults match a fresh dialog: size 72, neither bold nor italic, left aligned.
    QString family = "DejaVu Sans";
    int size = 72;
    bool bold = false;
    bool italic = false;
    QString alignButton = "Left";
};

// Expects a fresh dialog. Bold and italic are set by clicking, and a click toggles, so a button
// that is already checked would be turned off.
void applySettings(TextDialog& dialog, const QString& text, const Settings& s)
{
    dialog.textEdit.setPlainText(text);
    dialog.fontBox.setCurrentFont(QFont(s.family));
    dialog.sizeBox.setCurrentText(QString::number(s.size));
    if (s.bold)
        dialog.boldButton.click();
    if (s.italic)
        dialog.italicButton.click();
    // The alignment buttons are told apart by their tool tips, so s.alignButton must be "Left",
    // "Center" or "Right" exactly.
    for (QAbstractButton* b : dialog.alignGroup.buttons()) {
        if (b->toolTip() == s.alignButton)
            b->click();
    }
}

// The item the dialog hands on when OK is clicked, or null.
TextItem* addThroughDialog(TextDialog& dialog)
{
    // The signal is emitted during the OK click, so made is filled before the function returns.
    // The caller then owns the item.
    TextItem* made = nullptr;
    // The connection has no context object, so it stays for the dialog's lifetime. Calling this
    // twice on one dialog connects twice.
    QObject::connect(&dialog, &TextDialog::addTextToProject, [&](TextItem* item) { made = item; });
    dialog.okButton.click();
    return made;
}

// The outline font as the picture must come out: sized in pixels, whatever
// the screen's resolution.
QFont pixelFont(const QString& family, int pixels, bool bold = false)
{
    QFont font(family);
    // A pixel size does not depend on the screen's dots per inch, unlike the point sizes the size
    // box uses.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Word wrapping as it was first written: the whole line measured again at
// every character. Kept as the reference for the breaks.
QString referenceWordWrap(QString text, const std::function<int(const QString&)>& measure,
                          int width)
{
    // lastSpace holds the most recent space seen, and is checked only when a line overflows. With
    // no space yet, the line is left over-wide.
    int lastSpace = -1;
    int lineStart = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char(' '))
            lastSpace = i;
        // For example, "abc abc abc" with room for 8 characters: at i = 8 the piece "abc abc a" is
        // 9 wide, so the space at 7 becomes a break and the next line starts at 8.
        if (measure(text.mid(lineStart, i - lineStart + 1)) > width && lastSpace >= 0) {
            text[lastSpace] = QLatin1Char('\n');
            lineStart = lastSpace + 1;
        }
    }
    return text;
}

// Words of one to maxWord letters, with single, double and leading spaces.
QString generatedText(QRandomGenerator& random, int length, int maxWord)
{
    QString text;
    while (text.size() < length) {
        // About one gap in ten is a double space. The text also starts with a space, giving the
        // leading blanks.
        const int spaces = random.bounded(10) == 0 ? 2 : 1;
        text += QString(spaces, ' ');
        const int letters = 1 + random.bounded(maxWord);
        for (int k = 0; k < letters; ++k)
            text += QChar('a' + random.bounded(26));
    }
    // Cut to the exact length, so the last word may be shortened.
    return text.left(length);
}

QStringList workingSvgs()
{
    // Only files ending in .svg are listed, by name, so the working folder can be compared before
    // and after a step.
    return QDir(TEMP_WORK_PATH).entryList({"*.svg"}, QDir::Files);
}

} // namespace

// The text window: its controls, word wrapping, the outline file written
// for a text, the item it makes, editing an item, and the toolbar's button.
class TestTextDialog : public QObject
{
    Q_OBJECT

private slots:
    // Registering TextItem* lets QSignalSpy record the dialog's signals. The later measurements
    // all assume the DejaVu fonts are installed.
    void initTestCase()
    {
        qRegisterMetaType<TextItem*>();
        Utils::clearTemp();
        QVERIFY(QFontDatabase().families().contains("DejaVu Sans"));
    }

    void cleanup()
    {
        // Cases set the canvas width and height, the background and the preview mode. They are put
        // back so that no case depends on the order of the others.
        ProjectSettings::resetCanvasDefaults();
        ProjectSettings::m_currentMode = MODE_EDIT;
    }

    void newWindowIsInAddMode()
    {
        TextDialog dialog;
        QCOMPARE(dialog.windowTitle(), QString("Text"));
        QCOMPARE(dialog.minimumSize(), QSize(600, 400));
        QCOMPARE(dialog.maximumSize(), QSize(600, 400));
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        QVERIFY(dialog.isWindow());
        // Mode 2 is adding a new text. init() on an existing item switches it to 1, as
        // editKeepsEveryField checks.
        QCOMPARE(dialog.dialogMode, 2);
        QCOMPARE(dialog.textColor, QColor(0, 0, 0, 255));
        QCOMPARE(dialog.sizeBox.count(), 12);
        QCOMPARE(dialog.sizeBox.currentText(), QString("72"));
        // The size box's 72 is a point size, which the text box's font follows.
        QCOMPARE(dialog.textEdit.font().pointSize(), 72);
        QVERIFY(dialog.leftButton.isChecked());
        QVERIFY(!dialog.boldButton.isChecked() && !dialog.italicButton.isChecked());
        QVERIFY(dialog.alignGroup.exclusive());
        QCOMPARE(dialog.alignGroup.buttons(),
                 (QList<QAbstractButton*>{&dialog.leftButton, &dialog.centerButton,
                                          &dialog.rightButton}));
        // Never placed in the window.
        QVERIFY(!dialog.rtlBox.parent() && !dialog.underlineButton.parent());

        // A parent does not embed the dialog: it stays a separate modal window.
        TextDialog child(&dialog);
        QVERIFY(child.isWindow());
        QCOMPARE(child.parentWidget(), &dialog);
    }

    void controlsChangeTheTextBoxFont()
    {
        TextDialog dialog;
        dialog.fontBox.setCurrentFont(QFont("DejaVu Serif"));
        dialog.sizeBox.setCurrentText("20");
        dialog.boldButton.click();
        dialog.italicButton.click();
        QFont font = dialog.textEdit.font();
        QCOMPARE(font.family(), QString("DejaVu Serif"));
        QCOMPARE(font.pointSize(), 20);
        // 75 and 50 are Qt's bold and normal weights. A second click on each button has to return
        // the font to normal and upright without touching the size.
        QCOMPARE(font.weight(), 75);
        QVERIFY(font.italic());
        dialog.boldButton.click();
        dialog.italicButton.click();
        font = dialog.textEdit.font();
        QCOMPARE(font.weight(), 50);
        QVERIFY(!font.italic());
        QCOMPARE(font.pointSize(), 20);
    }

    // Widths are counted in characters of a monospaced font and turned into pixels in the test.
    void wrapping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("widthInChars");
        QTest::addColumn<QStringList>("lines");

        // Exactly as wide as the limit is allowed. Only a width greater than the limit breaks.
        QTest::newRow("a line exactly as wide as the canvas stays whole")
            << "abc abc" << 7 << QStringList{"abc abc"};
        QTest::newRow("three words: broken at the second space")
            << "abc abc abc" << 8 << QStringList{"abc abc", "abc"};
        QTest::newRow("breaks at every space that is needed")
            << "aa bb cc dd ee" << 5 << QStringList{"aa bb", "cc dd", "ee"};
        QTest::newRow("a long word after a space moves to its own line, whole")
            << "ab cdefghijkl" << 5 << QStringList{"ab", "cdefghijkl"};
        QTest::newRow("a long word between words stays whole")
            << "ab cdefghijkl mn" << 5 << QStringList{"ab", "cdefghijkl", "mn"};
        // With no space to break at, a line wider than the limit is kept as it is.
        QTest::newRow("no spaces: one line wider than the canvas")
            << "abcdefghijkl" << 5 << QStringList{"abcdefghijkl"};
        // Each existing line break starts a new line, including an empty one at the end.
        QTest::newRow("empty lines and a trailing break are kept")
            << "ab\n\ncd\n" << 5 << QStringList{"ab", "", "cd", ""};
        QTest::newRow("each line wraps on its own")
            << "aa bb cc\nd" << 5 << QStringList{"aa bb", "cc", "d"};
    }

    void wrapping()
    {
        QFETCH(QString, text);
        QFETCH(int, widthInChars);
        QFETCH(QStringList, lines);
        // Monospace: a width in characters is a width in pixels.
        const QFontMetrics metrics(pixelFont("DejaVu Sans Mono", 20));
        // The equality check below guards the premise: if the font were not monospaced, the
        // character widths here would be wrong.
        const int advance = metrics.horizontalAdvance('a');
        QCOMPARE(metrics.horizontalAdvance("abc abc"), 7 * advance);
        // layoutLines returns the finished lines, while wordWrapText returns one string with
        // breaks put in.
        QCOMPARE(TextDialog::layoutLines(text, metrics, widthInChars * advance), lines);
        // Only spaces become breaks.
        const QString wrapped = TextDialog::wordWrapText(text, metrics, widthInChars * advance);
        // The lengths match and only '\n' differs once breaks are mapped back to spaces. So
        // wrapping only replaces spaces and never adds, drops or moves a character.
        QCOMPARE(wrapped.size(), text.size());
        QCOMPARE(QString(wrapped).replace('\n', ' '), QString(text).replace('\n', ' '));
    }

    void wrappingMeasuresInProportionToTheText_data()
    {
        QTest::addColumn<QString>("text");
        const QString letters(8000, 'x');
        // A fixed seed makes the generated text the same on every run.
        QRandomGenerator random(7);
        QTest::newRow("8,000 characters without a space") << letters;
        QTest::newRow("a word, then 8,000 characters without a space") << "ab " + letters;
        QTest::newRow("8,000 characters of words") << generatedText(random, 8000, 8);
    }

    void wrappingMeasuresInProportionToTheText()
    {
        QFETCH(QString, text);
        // Ten pixels a character, and how much text was measured.
        qint64 measured = 0;
        // Each character counts 10 pixels, and every character passed to measure is added to
        // measured.
        const auto measure = [&measured](const QString& piece) {
            measured += piece.size();
            return int(piece.size()) * 10;
        };
        const int widthInChars = 40;
        const QString wrapped = TextDialog::wordWrapText(text, measure, widthInChars * 10);
        // No line longer than the width and a word is measured whole.
        QVERIFY2(measured <= qint64(text.size()) * (widthInChars + 2),
                 qPrintable(QString("%1 characters measured for %2").arg(measured).arg(text.size())));
        // Cheaper measuring must still give the same breaks as the reference.
        QCOMPARE(wrapped, referenceWordWrap(text, measure, widthInChars * 10));
    }

    void wrappingBreaksWhereItAlwaysDid()
    {
        // A proportional font: every width differs.
        const QFontMetrics metrics(pixelFont("DejaVu Sans", 20));
        const auto measure = [&metrics](const QString& piece) {
            return metrics.horizontalAdvance(piece);
        };
        QRandomGenerator random(2024);
        // 600 random texts of 1 to 240 characters, widths of 20 to 419 pixels, and words of up to
        // 30 letters. So some words are wider than the line and some lines hold many words.
        for (int n = 0; n < 600; ++n) {
            const int length = 1 + random.bounded(240);
            // Some words longer than the width, some lines far narrower.
            const QString text = generatedText(random, length, 1 + random.bounded(30));
            const int width = 20 + random.bounded(400);
            const QString wrapped = TextDialog::wordWrapText(text, metrics, width);
            // The failing width and text are printed so the case can be reproduced.
            QVERIFY2(wrapped == referenceWordWrap(text, measure, width),
                     qPrintable(QString("width %1: \"%2\"").arg(width).arg(text)));
        }
    }

    void lineOffsets_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("offset");
        // The line is 100 wide in a block of 105, leaving 5 spare pixels. Left is 1, right 2 and
        // centre 132 in Qt's alignment flags.
        QTest::newRow("left") << 1 << 0;
        // 5 / 2 rounds down to 2.
        QTest::newRow("centre: half, rounded down") << 132 << 2;
        QTest::newRow("right") << 2 << 5;
        QTest::newRow("another value: at the left") << 4 << 0;
    }

    void lineOffsets()
    {
        QFETCH(int, alignment);
        QFETCH(int, offset);
        QCOMPARE(TextDialog::lineOffset(105, 100, alignment), offset);
    }

    void outlineFileHasOnePathPerGlyphInTheColour()
    {
        FakePrompts prompts;
        // The fake colour prompt is answered with this colour when the colour button is clicked.
        prompts.colorAnswers.enqueue(QColor("#1e90ff"));
        TextDialog dialog;
        // The last line reaches lowest and the Å highest.
        const QString text = "Hello world\n\nGqÅ!";
        applySettings(dialog, text, Settings());
        dialog.colorButton.click();
        QCOMPARE(prompts.count("color"), 1);
        // The prompt is expected to open with "#ffffff" as its text.
        QCOMPARE(prompts.asked.last().text, QString("#ffffff"));

        const QStringList before = workingSvgs();
        TextItem* item = addThroughDialog(dialog);
        QVERIFY(item);
        // The item is handed on to the test, which deletes it when owned goes out of scope.
        QScopedPointer<TextItem> owned(item);
        QVERIFY(!dialog.isVisible());
        QVERIFY(Utils::isBareFileName(item->svgpath));
        QVERIFY(item->svgpath.startsWith("element-") && item->svgpath.endsWith(".svg"));
        // The item's media and nothing else is left in the working folder.
        QCOMPARE(workingSvgs(), QStringList(before) << item->svgpath);

        const QFont font = pixelFont("DejaVu Sans", 72);
        const QFontMetrics metrics(font);
        // The empty middle line still takes a line spacing, so the height is three spacings while
        // the width comes from the wider of the two written lines.
        const int width = std::max(metrics.horizontalAdvance("Hello world"),
                                   metrics.horizontalAdvance("GqÅ!"));
        const int height = 3 * metrics.lineSpacing();
        const QDomDocument doc = readSvg(mediaPath(item));
        const QDomElement svg = doc.documentElement();
        QCOMPARE(svg.tagName(), QString("svg"));
        QCOMPARE(svg.attribute("width"), QString::number(width));
        QCOMPARE(svg.attribute("height"), QString::number(height));
        QCOMPARE(svg.attribute("viewBox"), QString("0 0 %1 %2").arg(width).arg(height));
        QFile file(mediaPath(item));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file must not contain "vector-effect".
        QVERIFY(!file.readAll().contains("vector-effect"));
        QCOMPARE(QSize(item->width, item->height), QSize(width, height));
        QCOMPARE(item->picture.isNull(), false);

        const QList<OutlinePath> paths = outlinePaths(doc);
        // One path for each glyph that has ink: 14 here, with spaces and line breaks giving none.
        QCOMPARE(paths.size(), countNonBlank(text));
        const QRectF picture(0, 0, width, height);
        for (const OutlinePath& p : paths) {
            QCOMPARE(p.fill, QString("#1e90ff"));
            QCOMPARE(p.stroke, QString("none"));
            // The stroke reader ignores transforms: the outlines are placed in
            // their coordinates.
            QVERIFY(p.transform.isEmpty() || p.transform == "matrix(1,0,0,1,0,0)");
            // Neither the ring of the Å nor the tail of the q is cut off.
            QVERIFY2(picture.contains(p.bounds), qPrintable(QString("%1,%2 %3x%4")
                                                              .arg(p.bounds.x())
                                                              .arg(p.bounds.y())
                                                              .arg(p.bounds.width())
                                                              .arg(p.bounds.height())));
        }
        // The third line's glyphs lie between two and three line spacings down.
        const int spacing = metrics.lineSpacing();
        // The first path is the H of the first line, which must end above the first line spacing.
        QVERIFY(paths.first().bounds.bottom() < spacing);
        // Path 10 is the first glyph after the 10 of "Hello world", so it is the G that starts the
        // third line.
        const QRectF g = paths.at(countNonBlank("Hello world")).bounds;
        QVERIFY(g.top() > 2 * spacing && g.bottom() < 3 * spacing);

        // The outlines are the item's strokes: every glyph starts a stroke.
        int moves = 0;
        // Each glyph outline starts with at least one move-to, and letters with holes start more.
        // So the count must be at least the number of paths.
        for (const PathItem* stroke : qAsConst(item->paths))
            moves += stroke->kind == PATH_MOVE_TO;
        QVERIFY2(moves >= paths.size(), qPrintable(QString::number(moves)));
        QCOMPARE(item->textColor, QString("#1e90ff"));
    }

    void outlinesMatchQtTextDrawing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("align");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("lineCount");

        QTest::newRow("Latin, Cyrillic and Arabic: the Arabic from a fallback font")
            << QString::fromUtf8("Hi Привет مرحبا") << "DejaVu Serif" << "Left" << 1 << 1;
        QTest::newRow("Arabic alone, right to left, with a lam-alef ligature")
            << QString::fromUtf8("سلام عليكم") << "DejaVu Sans" << "Left" << 1 << 1;
        QTest::newRow("combining marks")
            << QString::fromUtf8("Cafe\u0301 nai\u0308ve") << "DejaVu Sans" << "Left" << 1 << 1;
        QTest::newRow("a hyphenated line wider than the canvas stays one line")
            << "well-known-long-compound-words" << "DejaVu Sans" << "Left" << 1 << 1;
        QTest::newRow("left aligned") << "Wide line\nab\nabc d" << "DejaVu Sans" << "Left" << 1 << 3;
        QTest::newRow("centred") << "Wide line\nab\nabc d" << "DejaVu Sans" << "Center" << 132 << 3;
        QTest::newRow("right aligned") << "Wide line\nab\nabc d" << "DejaVu Sans" << "Right" << 2
                                       << 3;
        QTest::newRow("Arabic and Latin lines, right aligned")
            << QString::fromUtf8("Hello there\nمرحبا") << "DejaVu Sans" << "Right" << 2 << 2;
    }

    void outlinesMatchQtTextDrawing()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(QString, align);
        QFETCH(int, alignment);
        QFETCH(int, lineCount);
        // The canvas width sets how wide a line may grow before it is wrapped. The hyphenated row
        // is wider than this and must still stay one line, since it has no space.
        ProjectSettings::nCanvasWidth = 640;
        Settings settings;
        settings.family = family;
        settings.size = 60;
        settings.alignButton = align;
        TextDialog dialog;
        applySettings(dialog, text, settings);
        QScopedPointer<TextItem> item(addThroughDialog(dialog));
        QVERIFY(item);
        QCOMPARE(item->alignment, alignment);

        const QFont font = pixelFont(family, 60);
        const QStringList lines = text.split('\n');
        // The file's height must equal the line count times the line spacing, which shows no extra
        // line was made by wrapping.
        QCOMPARE(item->height, lineCount * QFontMetrics(font).lineSpacing());
        const QImage outlines = renderSvg(mediaPath(item.data()));
        QCOMPARE(outlines.size(), QSize(item->width, item->height));
        // The reference is drawn from the same lines and font, and at the same size as the
        // rasterised file, so pixel positions can be compared one for one.
        const QImage reference = drawnText(lines, font, alignment, outlines.size());

        // Every glyph Qt draws is in the outlines, at the same place, and the
        // outlines draw nothing else.
        int referenceInk = 0, outlineInk = 0;
        const int missing = unmatchedInk(reference, outlines, &referenceInk);
        const int extra = unmatchedInk(outlines, reference, &outlineInk);
        // More than 500 dark pixels keeps a blank rendering from passing both share checks.
        QVERIFY(referenceInk > 500);
        // Less than 2% of the ink may be unmatched in each direction: missing glyphs in one
        // direction, stray or misplaced shapes in the other.
        QVERIFY2(missing * 50 < referenceInk, qPrintable(QString("%1 of %2 pixels missing")
                                                           .arg(missing).arg(referenceInk)));
        QVERIFY2(extra * 50 < outlineInk, qPrintable(QString("%1 of %2 pixels extra")
                                                         .arg(extra).arg(outlineInk)));
    }

    void colourCancelKeepsTheColour()
    {
        FakePrompts prompts;
        // The second answer, an invalid QColor, stands for cancelling the prompt.
        prompts.colorAnswers << QColor(200, 0, 0) << QColor();
        TextDialog dialog;
        dialog.textEdit.setPlainText("red");
        dialog.colorButton.click();
        QCOMPARE(dialog.textColor, QColor(200, 0, 0));
        dialog.colorButton.click();
        // A cancel must keep the colour chosen before, not reset it to black or to the invalid
        // colour.
        QCOMPARE(dialog.textColor, QColor(200, 0, 0));
        QTextCursor cursor(dialog.textEdit.document());
        // The cursor is moved past the first character so that charFormat() reports that
        // character's format.
        cursor.movePosition(QTextCursor::Right);
        QCOMPARE(cursor.charFormat().foreground().color(), QColor(200, 0, 0));
        QScopedPointer<TextItem> item(addThroughDialog(dialog));
        QVERIFY(item);
        // 200,0,0 written as hex is #c80000, and both the item and every path's fill must use it.
        QCOMPARE(item->textColor, QString("#c80000"));
        QCOMPARE(outlinePaths(readSvg(mediaPath(item.data()))).first().fill, QString("#c80000"));
    }

    void emptyTextAddsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::newRow("empty, adding") << "" << 2;
        QTest::newRow("empty, editing") << "" << 1;
        QTest::newRow("blanks and line breaks only") << "  \n \n" << 2;
    }

    void emptyTextAddsNothing()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        TextDialog dialog;
        dialog.dialogMode = mode;
        // The dialog is shown so the check at the end can see that OK still closes it when nothing
        // is added.
        dialog.show();
        dialog.textEdit.setPlainText(text);
        QSignalSpy added(&dialog, &TextDialog::addTextToProject);
        QSignalSpy updated(&dialog, &TextDialog::updateText);
        const QStringList before = workingSvgs();
        dialog.okButton.click();
        // Neither adding nor editing may hand anything on when the text has no ink, and no file
        // may be written.
        QCOMPARE(added.count() + updated.count(), 0);
        QCOMPARE(workingSvgs(), before);
        QVERIFY(!dialog.isVisible());
    }

    void unwrittenTextAddsNothing_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<int>("mode");
        QTest::newRow("full disk, adding") << true << 2;
        QTest::newRow("full disk, editing") << true << 1;
        QTest::newRow("working folder that cannot be written, adding") << false << 2;
    }

    void unwrittenTextAddsNothing()
    {
        QFETCH(bool, fullDisk);
        QFETCH(int, mode);
        FakePrompts prompts;
        TextDialog dialog;
        dialog.dialogMode = mode;
        dialog.show();
        // A long text is used so that the file would be too big for the limited size.
        applySettings(dialog, "Hello world, a text of some length", Settings());
        QList<TextItem*> handed;
        const auto take = [&handed](TextItem* item) { handed << item; };
        connect(&dialog, &TextDialog::addTextToProject, take);
        connect(&dialog, &TextDialog::updateText, take);
        const QStringList before = workingSvgs();
        // The folder turned into a file: nothing can be written in it, root
        // or not.
        const QString folder = QString(TEMP_WORK_PATH).chopped(1);
        const QString aside = folder + ".aside";
        {
            // The limit lives only inside this block, so the retry below runs without it.
            std::unique_ptr<FileSizeLimit> limit;
            if (fullDisk) {
                limit = std::make_unique<FileSizeLimit>(300);
                QVERIFY(limit->isSet());
            } else {
                QVERIFY(QDir().rename(folder, aside));
                QFile blocker(folder);
                // The blocker file is closed when it leaves scope, but it stays on disk in place
                // of the folder until it is removed below.
                QVERIFY(blocker.open(QIODevice::WriteOnly));
            }
            dialog.okButton.click();
        }
        // The folder is restored before any check can fail, so a failure here does not break later
        // cases.
        if (!fullDisk) {
            QVERIFY(QFile::remove(folder));
            QVERIFY(QDir().rename(aside, folder));
        }
        QCOMPARE(handed.size(), 0);
        // Exactly one warning titled "Text" is expected, starting "The text could not be added".
        QCOMPARE(prompts.count("warning"), 1);
        QCOMPARE(prompts.asked.last().title, QString("Text"));
        QVERIFY2(prompts.asked.last().text.startsWith("The text could not be added"),
                 qPrintable(prompts.asked.last().text));
        // Nothing half written is left, and the text waits for another try.
        QCOMPARE(workingSvgs(), before);
        // The window stays open with the typed text, so the user can retry without typing again.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.textEdit.toPlainText(), QString("Hello world, a text of some length"));

        // With room again the same window hands the text on.
        dialog.okButton.click();
        QCOMPARE(handed.size(), 1);
        // The test owns the item it was handed and deletes it.
        delete handed.first();
        QVERIFY(!dialog.isVisible());
    }

    void editKeepsEveryField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("rtl");

        // Alignments are Qt flag values: 132 centre, 2 right, 1 left.
        QTest::newRow("bold, centred, two lines")
            << "Two\nlines" << "DejaVu Serif" << 48 << "#c03020" << 132 << true << false << false;
        QTest::newRow("italic, right aligned")
            << "right" << "DejaVu Sans Mono" << 20 << "#00ff00" << 2 << false << true << false;
        QTest::newRow("bold italic, left, right-to-left flag")
            << "Both at once" << "DejaVu Sans" << 120 << "#102030" << 1 << true
            << true << true;
        // The text must come back as typed characters and not be read as rich text.
        QTest::newRow("a text that looks like markup stays as typed")
            << "<b>bold?</b> &amp; <i>x</i>" << "DejaVu Sans" << 72 << "#000000" << 1 << false
            << false << false;
    }

    void editKeepsEveryField()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, size);
        QFETCH(QString, colour);
        QFETCH(int, alignment);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, rtl);

        TextItem original;
        original.text = text;
        original.font = family;
        original.fontsize = size;
        original.textColor = colour;
        original.alignment = alignment;
        original.bold = bold;
        original.italic = italic;
        original.rtl = rtl;
        original.svgpath = "element-1.svg";

        QWidget canvas;
        // A parent widget is given so that editing with a parented dialog is covered as well.
        TextDialog dialog(&canvas);
        // init fills every control from the item and switches the dialog into edit mode.
        dialog.init(&original);
        QCOMPARE(dialog.dialogMode, 1);
        QCOMPARE(dialog.textEdit.toPlainText(), text);
        QCOMPARE(dialog.textEdit.font().family(), family);
        QCOMPARE(dialog.textEdit.font().pointSize(), size);
        // Qt's weights are 75 for bold and 50 for normal.
        QCOMPARE(dialog.textEdit.font().weight(), bold ? 75 : 50);
        QCOMPARE(dialog.textEdit.font().italic(), italic);
        QCOMPARE(dialog.boldButton.isChecked(), bold);

        QSignalSpy added(&dialog, &TextDialog::addTextToProject);
        TextItem* edited = nullptr;
        connect(&dialog, &TextDialog::updateText, this, [&](TextItem* item) { edited = item; });
        dialog.okButton.click();
        QVERIFY(edited);
        QScopedPointer<TextItem> owned(edited);
        QCOMPARE(added.count(), 0);
        // Editing hands on a new item, and outlines are made again for it, while the item passed
        // to init keeps its text and file name.
        QVERIFY(edited != &original);
        QCOMPARE(edited->text, text);
        QCOMPARE(edited->font, family);
        QCOMPARE(edited->fontsize, size);
        QCOMPARE(edited->textColor, colour);
        QCOMPARE(edited->alignment, alignment);
        QCOMPARE(edited->bold, bold);
        QCOMPARE(edited->italic, italic);
        QCOMPARE(edited->rtl, rtl);
        QVERIFY(!edited->paths.isEmpty());
        // The edited item is left as it was.
        QCOMPARE(original.text, text);
        QCOMPARE(original.svgpath, QString("element-1.svg"));
    }

    void editOfAnItemReadFromAProject()
    {
        // Items read back from old settings documents carry no colour and no alignment.
        TextItem original;
        original.text = "plain";
        original.font = "DejaVu Sans";
        original.fontsize = 13; // not among the sizes: the box stays where it was
        TextDialog dialog;
        dialog.init(&original);
        // With no alignment given, the left button stays checked.
        QVERIFY(dialog.leftButton.isChecked());
        QScopedPointer<TextItem> edited;
        connect(&dialog, &TextDialog::updateText, this,
                [&](TextItem* item) { edited.reset(item); });
        dialog.okButton.click();
        QVERIFY(edited);
        // With no colour given, the text comes out black, and the size falls back to the box's 72
        // because 13 cannot be chosen in it.
        QCOMPARE(edited->textColor, QString("#000000"));
        QCOMPARE(edited->fontsize, 72);
        QCOMPARE(edited->alignment, int(Qt::AlignLeft));
        const QList<OutlinePath> paths = outlinePaths(readSvg(mediaPath(edited.data())));
        // "plain" has five letters, so five paths.
        QCOMPARE(paths.size(), 5);
        QCOMPARE(paths.first().fill, QString("#000000"));
    }

    void toolbarTextButtonOpensAFreshWindow()
    {
        ToolbarPane toolbar;
        QList<TextItem*> relayed;
        connect(&toolbar, &ToolbarPane::addTextToProject, this,
                [&](TextItem* item) { relayed << item; });
        toolbar.textButton->click();
        // QPointer goes null when the dialog is deleted. That is how the next click is shown to
        // replace the old window, not reuse it.
        QPointer<TextDialog> first = toolbar.textDialog.data();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        // The dialog has no parent, so the toolbar is not what deletes it.
        QVERIFY(!first->parent());
        first->textEdit.setPlainText("first");
        first->boldButton.click();
        first->close();

        toolbar.textButton->click();
        QVERIFY(!first);
        TextDialog* second = toolbar.textDialog.data();
        QVERIFY(second && second->isVisible());
        // The new window shows none of the first one's text or bold setting.
        QVERIFY(second->textEdit.toPlainText().isEmpty());
        QVERIFY(!second->boldButton.isChecked());

        second->textEdit.setPlainText("Hi");
        second->okButton.click();
        // The toolbar passes the dialog's item on through its own addTextToProject signal.
        QCOMPARE(relayed.count(), 1);
        QScopedPointer<TextItem> item(relayed.first());
        QCOMPARE(item->text, QString("Hi"));
        // The second dialog is deleted here, since the toolbar holds it only through textDialog.
        delete second;
    }

    void canvasDrawsATextHalfway()
    {
        ProjectSettings::nCanvasWidth = 640;
        ProjectSettings::nCanvasHeight = 480;
        ProjectSettings::bgColor = "#FFFFFF";
        FakePrompts prompts;
        prompts.colorAnswers.enqueue(QColor("#1565c0"));
        TextDialog dialog;
        Settings settings;
        settings.family = "DejaVu Serif";
        settings.size = 60;
        settings.bold = true;
        settings.alignButton = "Center";
        applySettings(dialog, QString::fromUtf8("Sketch it!\nПривет, мир"), settings);
        dialog.colorButton.click();
        TextItem* item = addThroughDialog(dialog);
        QVERIFY(item);

        ProjectPane pane;
        pane.resize(680, 520);
        Slide slide;
        slide.projectPane = &pane;
        // The slide takes the item and works out its timings. The pane then draws that slide in
        // preview mode at whatever currentTime is set.
        slide.OnAddItem(item);
        slide.updateTimings();
        pane.currentSlide = &slide;
        ProjectSettings::m_currentMode = MODE_PREVIEW;

        const auto frameAt = [&](double ms) {
            pane.currentTime = ms;
            // Grabbing the pane renders it at the time just set. RGB32 drops any alpha, so gray
            // levels can be read directly.
            return pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        // Drawing starts after the item's start time plus its wait before drawing.
        const double drawStart = item->startTime + item->timebefore;
        const QImage shot = frameAt(drawStart + item->drawingtime / 2.0);
        const QString dir = SCB_BUILD_DIR "/screenshots";
        QDir().mkpath(dir);
        // The halfway frame with the hand is saved under the build folder's screenshots directory.
        QVERIFY(shot.save(dir + "/text_mid_drawing.png"));
        // Without the hand, only the strokes are dark.
        pane.setDrawHand(":/res/hands/no_such_hand.png");

        const QImage halfway = frameAt(drawStart + item->drawingtime / 2.0);
        // One millisecond before the drawing time runs out, the last frame of the drawing itself.
        const QImage drawn = frameAt(drawStart + item->drawingtime - 1);
        // Stroke ink inside the text's box: some of it halfway, all at the end.
        const QRect box(item->x, item->y, item->width, item->height);
        const auto strokeInk = [&](const QImage& frame) {
            int n = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    n += qGray(frame.pixel(x, y)) < 60;
            return n;
        };
        const int half = strokeInk(halfway);
        const int all = strokeInk(drawn);
        // More than 100 dark pixels halfway shows that drawing has begun, and fewer than at the
        // end shows that it is not yet complete.
        QVERIFY2(half > 100 && half < all, qPrintable(QString("%1 of %2").arg(half).arg(all)));
    }
};

QTEST_MAIN(TestTextDialog)
#include "tst_textdialog.moc"
