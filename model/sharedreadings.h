#ifndef SHAREDREADINGS_H
#define SHAREDREADINGS_H

#include "strokes.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>

class QSvgRenderer;

// While one lives, the items that read the same media file share what
// reading it gives: its strokes, immutable, for as long as any item holds
// them, and the vector renderer's parse of the document parsed last, while
// the items that follow draw their pictures from it. A project may name one
// document of megabytes from many items: memory and time then follow the
// documents, not the items. One lives while a project is read.
//
// A parse of the largest document takes some 250 MB and its strokes some
// 370 MB: the first item that names a file lets its parse go before it reads
// the strokes, so that a document named once takes no more than it takes
// alone; from the second on, the parse is kept.
//
// Nothing writes over a file of the working folder meanwhile (new media take
// new names); a file whose size or modification time is not what it was
// when it was read is read again all the same.
class SharedReadings
{
public:
    SharedReadings();
    ~SharedReadings();
    SharedReadings(const SharedReadings&) = delete;
    SharedReadings& operator=(const SharedReadings&) = delete;

    // The strokes of the file read while readings are shared; null when
    // none are or the file was not read.
    static Strokes::Reading strokes(const QString& path);
    // Kept for the items that read the file later, while readings are shared.
    static void keepStrokes(const QString& path, const Strokes::Reading& strokes);

    // The renderer's parse of the file when it is the document parsed last
    // while readings are shared; null otherwise. A parse of another file
    // goes: the next one takes its place.
    static std::shared_ptr<QSvgRenderer> renderer(const QString& path);
    // Kept while readings are shared, once the file's strokes are read, unless
    // the document is animated: a renderer draws such a document as it is at
    // the time since its parse, and each item's picture is drawn from a
    // parse of its own, at once.
    static void keepRenderer(const QString& path, const std::shared_ptr<QSvgRenderer>& parsed);

private:
    // What a file was when it was read.
    struct Stamp
    {
        qint64 size = -1;
        QDateTime modified;
        static Stamp of(const QString& path);
        bool operator==(const Stamp& other) const
        {
            return size == other.size && modified == other.modified;
        }
    };
    struct KeptStrokes
    {
        Stamp stamp;
        Strokes::Reading strokes;
    };
    struct KeptParse
    {
        QString path;
        Stamp stamp;
        std::shared_ptr<QSvgRenderer> renderer;
    };

    QHash<QString, KeptStrokes> readings;
    KeptParse parse;
    SharedReadings* outer;
    static SharedReadings* current;
};

#endif // SHAREDREADINGS_H
