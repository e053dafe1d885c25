#include "documentmeasure.h"

#include "baseitem.h"

#include <QXmlStreamReader>

namespace {

// What the builder keeps: text of white space alone it drops.
bool isNode(const QXmlStreamReader& reader)
{
    switch (reader.tokenType()) {
    case QXmlStreamReader::StartElement:
    case QXmlStreamReader::Comment:
    case QXmlStreamReader::DTD:
    case QXmlStreamReader::EntityReference:
    case QXmlStreamReader::ProcessingInstruction:
        return true;
    case QXmlStreamReader::Characters:
        return !reader.isWhitespace();
    default:
        return false;
    }
}

// As the slide reader takes the type of an item element.
bool isItem(const QXmlStreamReader& reader)
{
    return isItemType(reader.attributes().value("type").toString().toInt());
}

QString moreThan(int limit, const char* what)
{
    return "more than " + QString::number(limit) + " " + what;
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
            open.removeLast();
        else if (isNode(reader) && !take(reader))
            return failure + ", line " + QString::number(reader.lineNumber());
    }
    if (reader.hasError())
        return reader.errorString() + ", line " + QString::number(reader.lineNumber());
    return QString();
}

bool DocumentMeasure::take(const QXmlStreamReader& reader)
{
    if (++nodes > kMaxNodes)
        return fail(moreThan(kMaxNodes, "nodes"));
    Element* parent = open.isEmpty() ? nullptr : &open.last();
    const bool firstChild = parent && !parent->hasChild;
    if (parent)
        parent->hasChild = true;
    if (reader.tokenType() != QXmlStreamReader::StartElement)
        return true;
    if (open.size() >= kMaxDepth)
        return fail("elements nested deeper than " + QString::number(kMaxDepth) + " levels");
    if (parent && parent->items && isItem(reader) && ++items > kMaxItems)
        return fail(moreThan(kMaxItems, "items"));
    Element element;
    // A slide may lie at any depth, even among another slide's items.
    element.slide = reader.name() == QLatin1String("slide");
    element.items = firstChild && parent->slide;
    if (element.slide && ++slides > kMaxSlides)
        return fail(moreThan(kMaxSlides, "slides"));
    open.append(element);
    return true;
}

bool DocumentMeasure::fail(const QString& reason)
{
    failure = reason;
    return false;
}
