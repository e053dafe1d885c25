#ifndef SLIDEPICTURECACHE_H
#define SLIDEPICTURECACHE_H

#include <QList>
#include <QPointer>

class Slide;

// The rendered item pictures of the slides shown last. The canvas slide
// always has its pictures; of the others, the most recently shown keep
// theirs within a budget of pixel bytes, and the rest let theirs go until
// they are shown again. A project of thousands of slides would otherwise
// hold every item's picture at once, and a small project stays as it was:
// moving between its slides renders nothing again.
class SlidePictureCache
{
public:
    // What a film of a hundred slides of ordinary pictures holds (an item of
    // 300 x 200 holds half a megabyte). Past it, a slide shown again renders
    // its pictures again: milliseconds for a small picture, up to most of a
    // second for a large traced sketch.
    static constexpr qint64 kBudgetBytes = qint64(256) << 20;

    explicit SlidePictureCache(qint64 budgetBytes = kBudgetBytes);

    // The canvas shows this slide now (or none): it has its pictures, and
    // the slide shown before is kept.
    void show(Slide* slide);
    // The slides are about to go: nothing is kept any more.
    void clear();
    // Bytes kept for the slides that are not on the canvas.
    qint64 keptBytes() const { return kept; }

private:
    struct Entry
    {
        QPointer<Slide> slide;
        qint64 bytes = 0;
    };
    void keep(Slide* slide);
    void forget(Slide* slide);
    void trim();

    // Null once it is deleted.
    QPointer<Slide> onCanvas;
    // Least recently shown first; the slide on the canvas is not among them.
    QList<Entry> entries;
    qint64 kept = 0;
    qint64 budget;
};

#endif // SLIDEPICTURECACHE_H
