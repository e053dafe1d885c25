/*
 * Keeps the pictures of recently shown slides in memory within a byte budget: show restores the
 * new canvas slide's pictures and queues the slide it replaced, and trim releases the oldest
 * queued slides' pictures until the total fits.
 */
#include "slidepicturecache.h"

#include "slide.h"

SlidePictureCache::SlidePictureCache(qint64 budgetBytes)
    : budget(budgetBytes)
{
}

void SlidePictureCache::show(Slide* slide)
{
    Slide* previous = onCanvas;
    onCanvas = slide;
    // Taken out of the queue first, so the slide on the canvas is never trimmed.
    forget(slide);
    if (slide)
        slide->restorePictures();
    if (previous && previous != slide)
        keep(previous);
    trim();
}

void SlidePictureCache::clear()
{
    onCanvas = nullptr;
    entries.clear();
    kept = 0;
}

void SlidePictureCache::keep(Slide* slide)
{
    // The slide on the canvas is in no entry. One without pictures has
    // nothing to let go.
    const Entry entry{slide, slide->pictureBytes()};
    if (entry.bytes == 0)
        return;
    kept += entry.bytes;
    entries.append(entry);
}

void SlidePictureCache::forget(Slide* slide)
{
    // Slides deleted meanwhile go too.
    for (int i = entries.size() - 1; i >= 0; --i) {
        if (entries.at(i).slide == slide || entries.at(i).slide.isNull()) {
            kept -= entries.at(i).bytes;
            entries.removeAt(i);
        }
    }
}

void SlidePictureCache::trim()
{
    // With a budget of 100 and entries of 60 and 50 bytes, only the 60-byte slide is released,
    // leaving 50.
    while (kept > budget && !entries.isEmpty()) {
        const Entry oldest = entries.takeFirst();
        kept -= oldest.bytes;
        if (oldest.slide)
            oldest.slide->releasePictures();
    }
}
