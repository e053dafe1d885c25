#ifndef DOCUMENTMEASURE_H
#define DOCUMENTMEASURE_H

#include <QByteArray>
#include <QString>
#include <QVector>

class QXmlStreamReader;

// What the document builder and the slide reader would make of a settings
// document, counted by a stream reader before anything is built. The builder
// recurses once per level of nesting (some ten thousand levels overflow the
// stack) and holds every node; the reader makes a widget per slide and an
// item per item element. A document of a few hundred kilobytes, packed into
// a few kilobytes, can name millions of either.
class DocumentMeasure
{
public:
    // Deeper than the settings document of any real project.
    static const int kMaxDepth = 256;
    // More items, and more slides, than any real film holds. An empty slide
    // alone costs some 60 KB, its thumbnail most of it.
    static const int kMaxItems = 10000;
    static const int kMaxSlides = 10000;
    // Nodes of the document itself (elements, text, comments...), some 500
    // bytes each once built. A document of kMaxItems text items, each on a
    // slide of its own, has about 500,000.
    static const int kMaxNodes = 600000;

    // Empty when the document is XML within every limit; else why it is not,
    // with the line.
    static QString check(const QByteArray& xml);

private:
    struct Element
    {
        bool slide = false;
        // The first child of a slide, whose children the slide reads as items.
        bool items = false;
        bool hasChild = false;
    };

    QString measure(const QByteArray& xml);
    // Counts a node the builder keeps; false once a limit is passed.
    bool take(const QXmlStreamReader& reader);
    bool fail(const QString& reason);

    QVector<Element> open;
    int nodes = 0;
    int items = 0;
    int slides = 0;
    QString failure;
};

#endif // DOCUMENTMEASURE_H
