#include "documentmeasure.h"

#include "slide.h"

#include <QDomDocument>
#include <QXmlStreamReader>

namespace {

// The nodes the builder may make of a token, never fewer: an element and
// each of its attributes, text unless it is white space alone (the builder
// drops more, text that trims to nothing), comments, processing
// instructions, the document type, an entity left unexpanded.
int nodesOf(const QXmlStreamReader& reader)
{
    switch (reader.tokenType()) {
    case QXmlStreamReader::StartElement:
        return 1 + reader.attributes().size();
    case QXmlStreamReader::Comment:
    case QXmlStreamReader::DTD:
    case QXmlStreamReader::EntityReference:
    case QXmlStreamReader::ProcessingInstruction:
        return 1;
    case QXmlStreamReader::Characters:
        return reader.isWhitespace() ? 0 : 1;
    default:
        return 0;
    }
}

QString moreThan(int limit, const char* what)
{
    return "more than " + QString::number(limit) + " " + what;
}

QString atLine(const QString& reason, qint64 line)
{
    return reason + ", line " + QString::number(line);
}

} // namespace

QString DocumentMeasure::check(const QByteArray& xml)
{
    return DocumentMeasure().measure(xml);
}

QString DocumentMeasure::measure(const QByteArray& xml)
{
    // Read as the builder reads it.
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::EndElement)
            --depth;
        else if (!take(reader))
            return atLine(failure, reader.lineNumber());
    }
    if (reader.hasError())
        return atLine(reader.errorString(), reader.lineNumber());
    return QString();
}

bool DocumentMeasure::take(const QXmlStreamReader& reader)
{
    nodes += nodesOf(reader);
    if (nodes > kMaxNodes)
        return fail(moreThan(kMaxNodes, "nodes"));
    if (reader.tokenType() == QXmlStreamReader::StartElement && ++depth > kMaxDepth)
        return fail("elements nested deeper than " + QString::number(kMaxDepth) + " levels");
    return true;
}

bool DocumentMeasure::fail(const QString& reason)
{
    failure = reason;
    return false;
}

QDomNodeList DocumentMeasure::slideElements(const QDomDocument& document)
{
    // A slide may lie at any depth, even among another slide's items.
    return document.elementsByTagName("slide");
}

QString DocumentMeasure::checkSlides(const QDomDocument& document)
{
    // What the project reader and the slide reader take, read by their own
    // reading of the tree: never counted otherwise than they read.
    const QDomNodeList slides = slideElements(document);
    const int count = slides.count();
    if (count > kMaxSlides)
        return atLine(moreThan(kMaxSlides, "slides"), slides.at(kMaxSlides).lineNumber());
    int items = 0;
    for (int i = 0; i < count; ++i) {
        const QDomNodeList children = Slide::itemsOf(slides.at(i)).childNodes();
        for (int j = 0; j < children.count(); ++j) {
            const QDomNode child = children.at(j);
            if (Slide::makesItem(child) && ++items > kMaxItems)
                return atLine(moreThan(kMaxItems, "items"), child.lineNumber());
        }
    }
    return QString();
}
