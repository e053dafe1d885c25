/*
 * A bounded queue between one producer and one worker. push copies each picture into a recycled
 * buffer and blocks until fewer than capacity entries wait. The worker thread, started in the
 * constructor, pops entries in order and runs the handler outside the lock. It then returns the
 * buffer to the spare list. One mutex and one condition variable guard waiting, spare and
 * finishing. finish sets finishing, lets the worker drain the queue and joins it.
 */
#include "framequeue.h"

#include <cstring>

FrameQueue::FrameQueue(int capacity, Handler handler)
    : capacity(qMax(1, capacity))
    , handler(std::move(handler))
    , worker(&FrameQueue::run, this)
{
}

FrameQueue::~FrameQueue()
{
    finish();
}

QImage FrameQueue::takeBuffer(const QImage& like)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Spare buffers of another size or format are dropped during the search, not kept.
        while (!spare.empty()) {
            QImage buffer = std::move(spare.back());
            spare.pop_back();
            if (buffer.size() == like.size() && buffer.format() == like.format())
                return buffer;
        }
    }
    return QImage(like.size(), like.format());
}

void FrameQueue::push(const QImage& picture, int64_t pts)
{
    // The copy is made before waiting for room: it overlaps the worker's
    // handling of the picture before.
    QImage buffer = takeBuffer(picture);
    if (buffer.isNull()) {
        anyFailed = true;
        return;
    }
    // rowBytes counts only a row's pixel bytes, so the row-by-row copy skips padding when the two
    // strides differ. For example, width 3 at 32 bits gives 12 bytes.
    const qsizetype rowBytes = qsizetype(picture.width()) * picture.depth() / 8;
    if (picture.bytesPerLine() == buffer.bytesPerLine()) {
        std::memcpy(buffer.bits(), picture.constBits(), size_t(picture.sizeInBytes()));
    } else {
        for (int row = 0; row < picture.height(); ++row)
            std::memcpy(buffer.scanLine(row), picture.constScanLine(row), size_t(rowBytes));
    }

    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return int(waiting.size()) < capacity; });
    waiting.push_back(Entry{std::move(buffer), pts});
    changed.notify_all();
}

bool FrameQueue::finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        finishing = true;
        changed.notify_all();
    }
    // After a first finish the thread is no longer joinable, so the destructor's call only returns
    // the flag.
    if (worker.joinable())
        worker.join();
    return !anyFailed;
}

void FrameQueue::run()
{
    for (;;) {
        Entry entry;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return !waiting.empty() || finishing; });
            // Finishing still handles every picture that was pushed.
            if (waiting.empty())
                return;
            entry = std::move(waiting.front());
            waiting.pop_front();
            // Wakes a producer waiting in push for room.
            changed.notify_all();
        }
        if (!handler(entry.picture, entry.pts))
            anyFailed = true;
        std::lock_guard<std::mutex> lock(mutex);
        // The buffer goes back to spare only after the handler is done, so the next push can reuse
        // it.
        spare.push_back(std::move(entry.picture));
    }
}
