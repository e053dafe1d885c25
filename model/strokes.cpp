#include "strokes.h"

Strokes::const_iterator& Strokes::const_iterator::operator++()
{
    // No reading is empty: the next stroke is in this reading or the next.
    if (++stroke == readings->at(reading)->size()) {
        ++reading;
        stroke = 0;
    }
    return *this;
}

const PathItem* Strokes::at(int k) const
{
    // Nearly always one reading.
    for (const Reading& reading : readings) {
        if (k < reading->size())
            return &reading->at(k);
        k -= reading->size();
    }
    return nullptr;
}

void Strokes::append(const Reading& reading)
{
    if (!reading || reading->isEmpty())
        return;
    readings.append(reading);
    count += reading->size();
}

void Strokes::clear()
{
    readings.clear();
    count = 0;
}
