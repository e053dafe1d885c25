#include "strokes.h"

Strokes::const_iterator& Strokes::const_iterator::operator++()
{
    // No reading is empty: the next stroke is in this reading or the next.
    if (size_t(++stroke) == readings->at(reading)->size()) {
        ++reading;
        stroke = 0;
    }
    return *this;
}

const PathItem* Strokes::at(int k) const
{
    // Nearly always one reading.
    for (const Reading& reading : readings) {
        const int size = int(reading->size());
        if (k < size)
            return &(*reading)[size_t(k)];
        k -= size;
    }
    return nullptr;
}

void Strokes::append(const Reading& reading)
{
    if (!reading || reading->empty())
        return;
    readings.append(reading);
    count += int(reading->size());
}

void Strokes::clear()
{
    readings.clear();
    count = 0;
}
