#ifndef FRAMEQUEUE_H
#define FRAMEQUEUE_H

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A short queue of pictures between the thread that makes them and a worker
// thread of its own that handles them one by one, in the order given. Each
// picture is copied into a buffer of the queue's when it is pushed, so the
// caller may draw over its own at once; the buffers are reused.
class FrameQueue
{
public:
    // Runs on the worker thread; false when the picture could not be handled.
    using Handler = std::function<bool(const QImage& picture, int64_t pts)>;

    // At most `capacity` pictures wait while the worker handles another.
    FrameQueue(int capacity, Handler handler);
    ~FrameQueue();

    // Copies the picture and queues it; waits while the queue is full.
    void push(const QImage& picture, int64_t pts);
    // Waits until every picture pushed has been handled and ends the worker.
    // True when every one was handled.
    bool finish();
    // Whether a picture has failed so far.
    bool failed() const { return anyFailed; }

    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

private:
    struct Entry {
        QImage picture;
        int64_t pts = 0;
    };

    void run();
    QImage takeBuffer(const QImage& like);

    const int capacity;
    const Handler handler;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Entry> waiting;
    // Buffers the worker is done with.
    std::vector<QImage> spare;
    bool finishing = false;
    std::atomic<bool> anyFailed{false};
    std::thread worker;
};

#endif // FRAMEQUEUE_H
