#ifndef DISKALLOWANCE_H
#define DISKALLOWANCE_H

#include <QString>
#include <QtGlobal>

// Room on the disk for what is extracted from a project's clips (frames,
// sound tracks, sketches): as for an archive, the free space of the working
// folder's disk less room for the program's own working files, and never
// more than a project of real films holds in all, its own files included.
// Taken once when an Open or an import starts extracting; each extraction
// then charges what it wrote. One thread at a time.
class DiskAllowance
{
public:
    // No film made here comes near it: 25 frames a second at the largest
    // canvas are some 4 GB an hour as JPEG and 16 to 40 GB as PNG.
    static constexpr qint64 kProjectBytes = qint64(64) << 30;

    // Measured now, for the working folder as it is.
    DiskAllowance();

    qint64 remaining() const;
    bool fits(qint64 bytes) const { return bytes <= remaining(); }
    void charge(qint64 bytes);

    // What a project may hold in all; tests make it small. 0 gives
    // kProjectBytes back.
    static void setProjectBytes(qint64 bytes);
    static qint64 projectBytes();
    // All that a folder holds, its sub-folders included.
    static qint64 bytesIn(const QString& folder);

private:
    qint64 left = 0;
};

#endif // DISKALLOWANCE_H
