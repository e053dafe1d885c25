/*
 * Computes the extraction budget once, at construction, and lowers it with each charge, never
 * below zero. The project limit is a process-wide atomic, so a test can shrink it from any thread.
 */
#include "diskallowance.h"

#include "utils.h"

#include <QDirIterator>
#include <QFileInfo>

#include <atomic>

namespace {

std::atomic<qint64> projectLimit{0};

} // namespace

DiskAllowance::DiskAllowance()
{
    // For example, with 10 GB from unpackAllowance, a 64 GB limit and 60 GB already in the folder,
    // left is min(10, 4) = 4 GB. A folder over the limit gives 0, not a negative.
    left = qMax<qint64>(0, qMin(Utils::unpackAllowance(TEMP_WORK_PATH),
                                projectBytes() - bytesIn(TEMP_WORK_PATH)));
}

qint64 DiskAllowance::remaining() const
{
    return left;
}

void DiskAllowance::charge(qint64 bytes)
{
    left = qMax<qint64>(0, left - bytes);
}

void DiskAllowance::setProjectBytes(qint64 bytes)
{
    projectLimit = bytes;
}

qint64 DiskAllowance::projectBytes()
{
    const qint64 set = projectLimit.load();
    return set > 0 ? set : kProjectBytes;
}

qint64 DiskAllowance::bytesIn(const QString& folder)
{
    qint64 total = 0;
    // Links are not followed: what they lead to is not the folder's.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}
