/*
 * Lists a folder's extracted frame files, named image- followed by an eight-digit number and an
 * extension, and maps a place in the clip to the last frame at or before it. read fills folder,
 * extension and numbers; at and fileName rebuild a path from them; upTo trims the list.
 */
#include "framelist.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>

#include <algorithm>

FrameList FrameList::read(const QString& folder)
{
    FrameList list;
    if (folder.isEmpty())
        return list;
    list.folder = QDir(folder).absolutePath();
    static const QRegularExpression frameName(QStringLiteral("^image-(\\d{8})(\\.[a-z]+)$"));
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = frameName.match(QFileInfo(it.next()).fileName());
        if (!match.hasMatch())
            continue;
        // One folder holds the frames of one extraction, all of one kind.
        if (list.extension.isEmpty())
            list.extension = match.captured(2);
        else if (match.captured(2) != list.extension)
            continue;
        list.numbers << match.captured(1).toInt();
    }
    // Directory order is not fixed, and entryAt's binary search needs the numbers ascending.
    std::sort(list.numbers.begin(), list.numbers.end());
    return list;
}

QString FrameList::fileName(int number, const QString& extension)
{
    return QString("image-%1").arg(number, 8, 10, QChar('0')) + extension;
}

QFileInfo FrameList::at(int index) const
{
    return QFileInfo(folder + "/" + fileName(numbers.at(index), extension));
}

int FrameList::entryAt(int place) const
{
    if (numbers.isEmpty())
        return -1;
    // Numbers count from 1: place 0 is frame 1.
    const qint64 number = qint64(place) + 1;
    const auto after = std::upper_bound(numbers.begin(), numbers.end(), number,
                                        [](qint64 n, int frame) { return n < frame; });
    // With frames {1, 3, 5}, place 3 seeks number 4, upper_bound stops at 5 (index 2), giving
    // index 1, frame 3. A place before the first frame gives index 0.
    return qMax(0, int(after - numbers.begin()) - 1);
}

FrameList FrameList::upTo(int place) const
{
    // When the last frame is at or before the place, the list is already short enough.
    if (numbers.isEmpty() || numbers.last() <= qint64(place) + 1)
        return *this;
    FrameList shorter = *this;
    shorter.numbers.resize(entryAt(place) + 1);
    return shorter;
}
