#ifndef TEXTDIALOG_H
#define TEXTDIALOG_H

#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QFontComboBox>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

#include <functional>

class QAbstractButton;
class TextItem;

// The "Text" window. The user types a text and picks its font, size, colour,
// weight, slant and alignment; OK lays the text out to the canvas width,
// writes the outline of every glyph into a new SVG file in the working
// folder and hands on a new TextItem made from that file. Opened by the
// toolbar to add a text, and by the canvas (its parent then) to replace a
// text item with an edited copy; the edited item itself is never changed.
class TextDialog : public QWidget
{
    Q_OBJECT
public:
    explicit TextDialog(QWidget* parent = nullptr);

    // Loads the item's settings and switches to edit mode.
    void init(TextItem* item);

    // Turns spaces into line breaks so that the pieces fit the width; a word
    // wider than the width stays whole on a line of its own.
    static QString wordWrapText(QString text, QFontMetrics metrics, int width);
    // The same with the width of a piece of text given by measure.
    static QString wordWrapText(QString text, const std::function<int(const QString&)>& measure,
                                int width);
    // The glyph runs of one line in the font, placed as laid out, with the
    // first baseline at y = 0 and the line starting at x = 0.
    static QList<QGlyphRun> getGlyphRuns(QString line, QFont font);

    // The text split into its lines, each line wider than the width word
    // wrapped; empty lines are kept.
    static QStringList layoutLines(const QString& text, const QFontMetrics& metrics, int width);
    // Where a line of the given width starts in a picture maxWidth wide.
    static int lineOffset(int maxWidth, int lineWidth, int alignment);
    // Writes the outlines of the lines as the text-outline SVG file; false
    // when the file could not be written.
    static bool writeOutlineSvg(const QString& path, const QStringList& lines, const QFont& font,
                                const QColor& color, int alignment);
    // The font the outlines are made in, sized in pixels so that the picture
    // is the same on every screen resolution.
    static QFont outlineFont(const QString& family, int size, bool bold, bool italic);

    QColor textColor = QColor(0, 0, 0, 255);
    QFontComboBox fontBox;
    QComboBox sizeBox;
    // Never shown: the item's right-to-left flag stays as it comes.
    QCheckBox rtlBox;
    QPushButton colorButton;
    QPushButton okButton;
    QPushButton cancelButton;
    QHBoxLayout topRow;
    QTextEdit textEdit;
    QHBoxLayout bottomRow;
    QPushButton boldButton;
    QPushButton italicButton;
    // Never shown: text is never underlined.
    QPushButton underlineButton;
    QButtonGroup alignGroup;
    QPushButton leftButton;
    QPushButton rightButton;
    QPushButton centerButton;
    // 2 adds a new text, 1 replaces an edited one.
    int dialogMode = 2;

signals:
    void addTextToProject(TextItem* item);
    void updateText(TextItem* item);

public slots:
    void OnAddText();
    void OnCancel();
    void OnTextBold();
    void OnTextItalics();
    void OpenColorDialog();
    void OnFontChanged(QFont font);
    void OnSizeChanged(QString size);
    void OnAlignmentChange(QAbstractButton* button);

private:
    void buildWindow();
    void connectControls();
    void setTextBoxFont(const QFont& font);
    // Applies to every paragraph, leaving the user's cursor where it was.
    void colourWholeText(const QColor& color);
    void alignWholeText(int alignment);
    void selectFontFamily(const QString& family);
    // Null, after telling the user, when the outline file could not be written.
    TextItem* makeItem(const QString& text);
};

#endif // TEXTDIALOG_H
