#ifndef FRAMELIST_H
#define FRAMELIST_H

#include <QFileInfo>
#include <QString>
#include <QVector>

// The frame files of a clip's frame folder, "image-" + an eight-digit number
// + the extension, in name order. The number of a frame, less one, is its
// place in the clip in 40 ms steps: frame "image-00000026" stands from 1 s
// on. A clip whose pictures lie far apart in time has files only where a
// picture changes, never copies to fill the gaps. Each file is held as its
// number alone, and copies of the list share them: the items of one clip,
// however long, hold one list of four bytes a frame.
class FrameList
{
public:
    FrameList() = default;
    // The frame files of a folder; other files are not frames. "" lists nothing.
    static FrameList read(const QString& folder);

    // The folder's full path; "" for a list read from none.
    QString path() const { return folder; }
    int size() const { return numbers.size(); }
    bool isEmpty() const { return numbers.isEmpty(); }
    QFileInfo at(int index) const;
    QFileInfo first() const { return at(0); }
    // The entry shown at a place of the clip (its time in 40 ms steps):
    // the last frame that starts at it or before, the first for a place
    // before them all; -1 when there is no frame.
    int entryAt(int place) const;

    // The frames up to a place and none after it; the same list when it
    // ends there.
    FrameList upTo(int place) const;
    // The number in the name of an entry.
    int number(int index) const { return numbers.at(index); }

    static QString fileName(int number, const QString& extension);

private:
    QString folder;
    QString extension;
    QVector<int> numbers;
};

#endif // FRAMELIST_H
