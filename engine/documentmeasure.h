#ifndef DOCUMENTMEASURE_H
#define DOCUMENTMEASURE_H

#include <QByteArray>
#include <QString>

class QDomDocument;
class QDomNodeList;
class QXmlStreamReader;

// What the document builder and the slide reader would make of a settings
// document. The builder recurses once per level of nesting (some ten
// thousand levels overflow the stack) and holds every node; the reader makes
// a widget per slide and an item per item element. A document of a few
// hundred kilobytes, packed into a few kilobytes, can name millions of
// either. The text is measured by a stream reader before anything is built;
// the slides and items on the built tree, by the reader's own reading.
class DocumentMeasure
{
public:
    // Deeper than the settings document of any real project.
    static const int kMaxDepth = 256;
    // More items, and more slides, than any real film holds. An empty slide
    // alone costs some 60 KB, its thumbnail most of it.
    static const int kMaxItems = 10000;
    static const int kMaxSlides = 10000;
    // Nodes of the document itself (elements, attributes, text,
    // comments...), some 500 bytes each once built. A document of kMaxItems
    // text items, each on a slide of its own, has about 500,000.
    static const int kMaxNodes = 600000;
    // Larger than the settings of any real project, small enough to read whole.
    static constexpr qint64 kMaxDocumentBytes = qint64(64) << 20;

    // Empty when the text is XML that the builder builds within kMaxNodes
    // and kMaxDepth; else why it is not, with the line.
    static QString check(const QByteArray& xml);
    // Empty when the slide reader, reading the built document, makes no more
    // than kMaxSlides slides and kMaxItems items; else why it would, with
    // the line.
    static QString checkSlides(const QDomDocument& document);
    // The elements the project reader reads as slides, in document order.
    static QDomNodeList slideElements(const QDomDocument& document);

private:
    QString measure(const QByteArray& xml);
    // Counts what the builder may keep of the token; false once a limit is
    // passed.
    bool take(const QXmlStreamReader& reader);
    bool fail(const QString& reason);

    int depth = 0;
    int nodes = 0;
    QString failure;
};

#endif // DOCUMENTMEASURE_H
