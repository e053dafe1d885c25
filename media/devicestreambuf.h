#ifndef DEVICESTREAMBUF_H
#define DEVICESTREAMBUF_H

#include <QPointer>

#include <streambuf>

class QIODevice;

// Lets a library that writes to a std::ostream write into a Qt device, so a
// file can be written through QSaveFile and replace the old one only when
// complete. Unbuffered: the device buffers. Seeks are the device's seeks.
class DeviceStreamBuf : public std::streambuf
{
public:
    explicit DeviceStreamBuf(QIODevice* device);

    // Did any write or seek fail?
    bool failed() const { return hasFailed; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    QPointer<QIODevice> device;
    bool hasFailed = false;
};

#endif // DEVICESTREAMBUF_H
