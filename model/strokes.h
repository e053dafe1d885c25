#ifndef STROKES_H
#define STROKES_H

#include "pathitem.h"

#include <QVector>

#include <deque>
#include <iterator>
#include <memory>

// An item's strokes in drawing order: the readings of its media file one
// after the other, each immutable and shared. A project may name one
// document of hundreds of thousands of segments from many items; they hold
// one copy of its strokes, not one each.
class Strokes
{
public:
    // The strokes of one reading of a file, in blocks: a document of
    // millions of segments grows them without copying what it read.
    using Segments = std::deque<PathItem>;
    using Reading = std::shared_ptr<const Segments>;

    // Walks the strokes of every reading in order, as pointers.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = const PathItem*;
        using difference_type = std::ptrdiff_t;
        using pointer = const PathItem* const*;
        using reference = const PathItem*;

        const_iterator(const QVector<Reading>* readings, int reading)
            : readings(readings)
            , reading(reading)
        {
        }
        const PathItem* operator*() const { return &(*readings->at(reading))[size_t(stroke)]; }
        const_iterator& operator++();
        bool operator==(const const_iterator& other) const
        {
            return reading == other.reading && stroke == other.stroke;
        }
        bool operator!=(const const_iterator& other) const { return !(*this == other); }

    private:
        const QVector<Reading>* readings;
        int reading;
        int stroke = 0;
    };

    int size() const { return count; }
    bool isEmpty() const { return count == 0; }
    const PathItem* at(int k) const;
    const PathItem* first() const { return at(0); }
    // A reading of no strokes adds nothing.
    void append(const Reading& reading);
    void clear();

    const_iterator begin() const { return const_iterator(&readings, 0); }
    const_iterator end() const { return const_iterator(&readings, readings.size()); }

private:
    QVector<Reading> readings;
    int count = 0;
};

#endif // STROKES_H
