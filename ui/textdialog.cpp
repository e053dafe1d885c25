#include "textdialog.h"

#include "projectsettings.h"
#include "prompts.h"
#include "textitem.h"
#include "utils.h"
#include "windowplacement.h"

#include <QDebug>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QTextCursor>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QSize kWindowSize(600, 400);
const int kDefaultSizeIndex = 9;
const int kAlignLeft = Qt::AlignLeft;
const int kAlignRight = Qt::AlignRight;
const int kAlignCenter = Qt::AlignCenter;
const int kWeightBold = QFont::Bold;
const int kWeightNormal = QFont::Normal;

const QStringList& fontSizes()
{
    static const QStringList sizes = {"12", "14", "16", "20", "24", "28",
                                      "32", "48", "60", "72", "96", "120"};
    return sizes;
}

int widestLine(const QStringList& lines, const QFontMetrics& metrics)
{
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Qt's generator states the picture size in millimetres at 72 dots per inch,
// which SVG readers (Qt's own among them) take at 90: the picture would come
// out a quarter larger than its outlines. The size is stated in pixels instead.
QString withPixelSize(QString svg, int width, int height)
{
    static const QRegularExpression size(QStringLiteral("<svg width=\"[^\"]*\" height=\"[^\"]*\""));
    return svg.replace(size, QStringLiteral("<svg width=\"%1\" height=\"%2\"").arg(width).arg(height));
}

bool cleanOutlineFile(const QString& path, int width, int height)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Text))
        return false;
    QString svg = QString::fromUtf8(file.readAll());
    file.close();
    // An SVG Tiny attribute that the stroke reader refuses in SVG 1.1.
    svg.remove(QStringLiteral("vector-effect=\"none\""));
    svg = withPixelSize(svg, width, height);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    const QByteArray data = svg.toUtf8();
    return file.write(data) == data.size();
}

// The generator reports no failed write: a file cut short on a full disk
// still "succeeds". What was written must read back as the picture meant.
bool readsBack(const QString& path, const QSize& size)
{
    const QSvgRenderer written(path);
    return written.isValid() && written.defaultSize() == size;
}

void fillGlyphRuns(QPainter& painter, const QList<QGlyphRun>& runs, QPointF origin,
                   const QBrush& brush)
{
    for (const QGlyphRun& run : runs) {
        const QRawFont rawFont = run.rawFont();
        const QVector<quint32> glyphs = run.glyphIndexes();
        const QVector<QPointF> positions = run.positions();
        for (int k = 0; k < glyphs.size() && k < positions.size(); ++k) {
            QPainterPath outline = rawFont.pathForGlyph(glyphs.at(k));
            // Blanks have no outline; an empty path would be an empty element.
            if (outline.isEmpty())
                continue;
            painter.fillPath(outline.translated(origin + positions.at(k)), brush);
        }
    }
}

} // namespace

TextDialog::TextDialog(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    buildWindow();
    connectControls();
    WindowPlacement::setUpToolWindow(this, kWindowSize);
}

void TextDialog::buildWindow()
{
    setWindowTitle(tr("Text"));
    sizeBox.addItems(fontSizes());
    sizeBox.setCurrentIndex(kDefaultSizeIndex);

    colorButton.setIcon(QIcon(":/res/16.color.png"));
    okButton.setIcon(QIcon(":/res/16.ok.png"));
    okButton.setText(tr("OK"));
    cancelButton.setIcon(QIcon(":/res/16.delete.png"));
    cancelButton.setText(tr("Cancel"));

    QFont boxFont = textEdit.font();
    boxFont.setPointSize(72);
    textEdit.setFont(boxFont);

    boldButton.setText(tr("Bold"));
    boldButton.setCheckable(true);
    italicButton.setText(tr("Italic"));
    italicButton.setCheckable(true);
    underlineButton.setText("U");
    underlineButton.setCheckable(true);

    const struct { QPushButton* button; const char* icon; const char* tip; } aligns[] = {
        {&leftButton, ":/res/16.left_align.png", "Left"},
        {&rightButton, ":/res/16.right_align.png", "Right"},
        {&centerButton, ":/res/16.centre_align.png", "Center"},
    };
    for (const auto& a : aligns) {
        a.button->setCheckable(true);
        a.button->setIcon(QIcon(a.icon));
        a.button->setToolTip(a.tip);
    }
    alignGroup.setExclusive(true);
    alignGroup.addButton(&leftButton);
    alignGroup.addButton(&centerButton);
    alignGroup.addButton(&rightButton);
    leftButton.setChecked(true);

    topRow.setSpacing(10);
    for (QWidget* w : std::initializer_list<QWidget*>{&fontBox, &sizeBox, &colorButton, &boldButton,
                                                      &italicButton, &leftButton, &centerButton,
                                                      &rightButton})
        topRow.addWidget(w);
    bottomRow.addWidget(&okButton);
    bottomRow.addWidget(&cancelButton);

    // Owned by the window; the rows held by value take themselves out of it
    // when they go.
    auto* column = new QVBoxLayout(this);
    column->addLayout(&topRow);
    column->addWidget(&textEdit);
    column->addLayout(&bottomRow);
}

void TextDialog::connectControls()
{
    // Made after the size box is filled, so building calls no slot.
    connect(&okButton, &QPushButton::clicked, this, &TextDialog::OnAddText);
    connect(&cancelButton, &QPushButton::clicked, this, &TextDialog::OnCancel);
    connect(&boldButton, &QPushButton::clicked, this, &TextDialog::OnTextBold);
    connect(&italicButton, &QPushButton::clicked, this, &TextDialog::OnTextItalics);
    connect(&colorButton, &QPushButton::clicked, this, &TextDialog::OpenColorDialog);
    connect(&fontBox, &QFontComboBox::currentFontChanged, this, &TextDialog::OnFontChanged);
    connect(&sizeBox, &QComboBox::currentTextChanged, this, &TextDialog::OnSizeChanged);
    connect(&alignGroup, qOverload<QAbstractButton*>(&QButtonGroup::buttonClicked), this,
            &TextDialog::OnAlignmentChange);
}

void TextDialog::init(TextItem* item)
{
    if (!item)
        return;
    // Plain text: a text that looks like markup is still the user's text.
    textEdit.setAcceptRichText(false);
    textEdit.setAutoFormatting(QTextEdit::AutoNone);
    textEdit.setPlainText(item->text);

    selectFontFamily(item->font);
    sizeBox.setCurrentText(QString::number(item->fontsize));

    textColor = QColor(item->textColor);
    colourWholeText(textColor);

    if (item->alignment == kAlignCenter)
        centerButton.setChecked(true);
    else if (item->alignment == kAlignRight)
        rightButton.setChecked(true);
    else if (item->alignment == kAlignLeft)
        leftButton.setChecked(true);
    alignWholeText(item->alignment);

    boldButton.setChecked(item->bold);
    italicButton.setChecked(item->italic);
    OnTextBold();
    OnTextItalics();
    rtlBox.setChecked(item->rtl);

    dialogMode = 1;
    repaint();
}

void TextDialog::selectFontFamily(const QString& family)
{
    // The font box can be typed into; a family it does not list is kept as
    // the item's name all the same.
    const int entry = fontBox.findText(family);
    if (entry >= 0)
        fontBox.setCurrentIndex(entry);
    else
        fontBox.setEditText(family);
    // The box may already show the family (the default font's), and then
    // it signals no change.
    OnFontChanged(QFont(family));
}

void TextDialog::setTextBoxFont(const QFont& font)
{
    textEdit.setFont(font);
    textEdit.repaint();
}

void TextDialog::OnTextBold()
{
    QFont font = textEdit.font();
    font.setWeight(boldButton.isChecked() ? kWeightBold : kWeightNormal);
    setTextBoxFont(font);
}

void TextDialog::OnTextItalics()
{
    QFont font = textEdit.font();
    font.setItalic(italicButton.isChecked());
    setTextBoxFont(font);
}

void TextDialog::OnFontChanged(QFont chosen)
{
    QFont font = textEdit.font();
    font.setFamily(chosen.family());
    setTextBoxFont(font);
}

void TextDialog::OnSizeChanged(QString size)
{
    const int points = size.toInt();
    if (points <= 0)
        return;
    QFont font = textEdit.font();
    font.setPointSize(points);
    setTextBoxFont(font);
}

void TextDialog::colourWholeText(const QColor& color)
{
    const QTextCursor kept = textEdit.textCursor();
    textEdit.selectAll();
    textEdit.setTextColor(color);
    textEdit.repaint();
    textEdit.setTextCursor(kept);
    // What is typed next shows in the colour too.
    textEdit.setTextColor(color);
}

void TextDialog::alignWholeText(int alignment)
{
    const QTextCursor kept = textEdit.textCursor();
    textEdit.selectAll();
    textEdit.setAlignment(Qt::Alignment(alignment));
    textEdit.repaint();
    textEdit.setTextCursor(kept);
}

void TextDialog::OpenColorDialog()
{
    const QColor chosen = Prompts::getColor(Qt::white, this);
    if (!chosen.isValid())
        return;
    textColor = chosen;
    colourWholeText(chosen);
}

void TextDialog::OnAlignmentChange(QAbstractButton* button)
{
    if (!button)
        return;
    const QString tip = button->toolTip();
    if (tip == "Left")
        alignWholeText(kAlignLeft);
    else if (tip == "Center")
        alignWholeText(kAlignCenter);
    else if (tip == "Right")
        alignWholeText(kAlignRight);
}

void TextDialog::OnCancel()
{
    close();
}

QString TextDialog::wordWrapText(QString text, QFontMetrics metrics, int width)
{
    const auto measure = [&metrics](const QString& piece) {
        return metrics.horizontalAdvance(piece);
    };
    return wordWrapText(std::move(text), measure, width);
}

QString TextDialog::wordWrapText(QString text, const std::function<int(const QString&)>& measure,
                                 int width)
{
    int lastSpace = -1;
    int lineStart = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char(' '))
            lastSpace = i;
        // Only a space on the current line can become a break: a line with
        // none (a word still too wide after its break, say) stays whole
        // however wide it grows, so it is not measured. Measuring it anew
        // at every character made a long word take time in the square of
        // its length.
        if (lastSpace < lineStart)
            continue;
        if (measure(text.mid(lineStart, i - lineStart + 1)) > width) {
            text[lastSpace] = QLatin1Char('\n');
            lineStart = lastSpace + 1;
        }
    }
    return text;
}

QStringList TextDialog::layoutLines(const QString& text, const QFontMetrics& metrics, int width)
{
    QStringList lines = text.split('\n');
    for (QString& line : lines) {
        if (metrics.horizontalAdvance(line) > width)
            line = wordWrapText(line, metrics, width);
    }
    return lines.join('\n').split('\n');
}

QList<QGlyphRun> TextDialog::getGlyphRuns(QString line, QFont font)
{
    QTextLayout layout(line, font);
    QTextOption option;
    // The line is already broken where it should be; breaking it again (at a
    // hyphen, between ideographs) would put glyphs over the next line.
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal baseline = 0;
    for (QTextLine textLine = layout.createLine(); textLine.isValid();
         textLine = layout.createLine()) {
        textLine.setLineWidth(ProjectSettings::nCanvasWidth);
        textLine.setPosition(QPointF(0, baseline - textLine.ascent()));
        baseline += textLine.height();
    }
    layout.endLayout();
    return layout.glyphRuns();
}

int TextDialog::lineOffset(int maxWidth, int lineWidth, int alignment)
{
    if (alignment == kAlignRight)
        return maxWidth - lineWidth;
    if (alignment == kAlignCenter)
        return (maxWidth - lineWidth) / 2;
    return 0;
}

QFont TextDialog::outlineFont(const QString& family, int size, bool bold, bool italic)
{
    QFont font(family);
    font.setPixelSize(std::max(1, size));
    font.setWeight(bold ? kWeightBold : kWeightNormal);
    font.setItalic(italic);
    font.setUnderline(false);
    return font;
}

bool TextDialog::writeOutlineSvg(const QString& path, const QStringList& lines, const QFont& font,
                                 const QColor& color, int alignment)
{
    const QFontMetrics metrics(font);
    const int maxWidth = widestLine(lines, metrics);
    const int lineSpacing = metrics.lineSpacing();
    const int height = int(lines.size()) * lineSpacing;

    QSvgGenerator generator;
    generator.setFileName(path);
    generator.setSize(QSize(maxWidth, height));
    generator.setViewBox(QRect(0, 0, maxWidth, height));
    QPainter painter;
    if (!painter.begin(&generator))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QBrush brush(color.isValid() ? color : QColor(Qt::black));
    // The first baseline one ascent down, so that neither the tallest glyph
    // of the first line nor the lowest of the last is cut by the picture.
    int baseline = metrics.ascent();
    for (const QString& line : lines) {
        const QList<QGlyphRun> runs = getGlyphRuns(line, font);
        qDebug() << "Glyph runs:" << runs.size();
        const int offset = lineOffset(maxWidth, metrics.horizontalAdvance(line), alignment);
        fillGlyphRuns(painter, runs, QPointF(offset, baseline), brush);
        baseline += lineSpacing;
    }
    if (!painter.end())
        return false;
    return cleanOutlineFile(path, maxWidth, height) && readsBack(path, QSize(maxWidth, height));
}

TextItem* TextDialog::makeItem(const QString& text)
{
    const int size = sizeBox.currentText().toInt();
    const QFont font = outlineFont(fontBox.currentText(), size, boldButton.isChecked(),
                                   italicButton.isChecked());
    const int alignment = int(textEdit.alignment());
    const QStringList lines =
        layoutLines(text, QFontMetrics(font), ProjectSettings::nCanvasWidth);
    const QString outlineName = Utils::getSecondsName("element-", ".svg");
    const QString outlinePath = TEMP_WORK_PATH + outlineName;
    if (!writeOutlineSvg(outlinePath, lines, font, textColor, alignment)) {
        // An item without its outlines would be invisible and still take its
        // time in the film.
        QFile::remove(outlinePath);
        Prompts::warning(this, tr("Text"),
                         tr("The text could not be added: its outlines could not be written "
                            "to %1.")
                             .arg(outlinePath));
        return nullptr;
    }

    auto* item = new TextItem();
    qDebug() << "Text colour:" << textColor.name();
    item->loadImage(outlinePath);
    // The item took a copy of its own; the outline file is nobody's now.
    if (item->svgpath != outlineName)
        QFile::remove(outlinePath);
    item->textColor = textColor.name();
    item->font = fontBox.currentText();
    item->fontsize = size;
    item->rtl = rtlBox.isChecked();
    item->bold = boldButton.isChecked();
    item->italic = italicButton.isChecked();
    item->text = text;
    item->alignment = alignment;
    return item;
}

void TextDialog::OnAddText()
{
    const QString text = textEdit.toPlainText();
    // Nothing to draw: no item and no file.
    if (text.trimmed().isEmpty()) {
        close();
        return;
    }
    TextItem* item = makeItem(text);
    // The window stays open, with the text, for another try.
    if (!item)
        return;
    if (dialogMode == 1)
        emit updateText(item);
    else
        emit addTextToProject(item);
    close();
}
