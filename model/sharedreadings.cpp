#include "sharedreadings.h"

#include <QFileInfo>
#include <QSvgRenderer>

SharedReadings* SharedReadings::current = nullptr;

SharedReadings::SharedReadings()
    : outer(current)
{
    current = this;
}

SharedReadings::~SharedReadings()
{
    current = outer;
}

SharedReadings::Stamp SharedReadings::Stamp::of(const QString& path)
{
    const QFileInfo file(path);
    return Stamp{file.size(), file.lastModified()};
}

Strokes::Reading SharedReadings::strokes(const QString& path)
{
    if (!current)
        return nullptr;
    const auto kept = current->readings.constFind(path);
    if (kept == current->readings.constEnd() || !(kept->stamp == Stamp::of(path)))
        return nullptr;
    return kept->strokes;
}

void SharedReadings::keepStrokes(const QString& path, const Strokes::Reading& strokes)
{
    if (current)
        current->readings.insert(path, KeptStrokes{Stamp::of(path), strokes});
}

std::shared_ptr<QSvgRenderer> SharedReadings::renderer(const QString& path)
{
    if (!current)
        return nullptr;
    KeptParse& parse = current->parse;
    if (parse.renderer && parse.path == path && parse.stamp == Stamp::of(path))
        return parse.renderer;
    // Let go before the next document is parsed: a parse may take hundreds
    // of megabytes.
    parse = KeptParse();
    return nullptr;
}

void SharedReadings::keepRenderer(const QString& path, const std::shared_ptr<QSvgRenderer>& parsed)
{
    // From the second item that names the file on: the first one's parse
    // goes before its strokes are read, as a lone item's does.
    if (current && parsed && !parsed->animated() && strokes(path))
        current->parse = KeptParse{path, Stamp::of(path), parsed};
}
