/*
 * Adapts a std::streambuf to a QIODevice. overflow passes single characters to xsputn, which
 * writes straight to the device, and seekoff turns relative seeks into absolute ones for seekpos.
 * A short write or a refused seek sets the flag that failed() reports. A device that has been
 * deleted counts as a failed write, but a seek on it only returns -1.
 */
#include "devicestreambuf.h"

#include <QIODevice>

DeviceStreamBuf::DeviceStreamBuf(QIODevice* device)
    : device(device)
{
}

DeviceStreamBuf::int_type DeviceStreamBuf::overflow(int_type c)
{
    // An eof argument carries no character to write; not_eof reports success with nothing written.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize DeviceStreamBuf::xsputn(const char* s, std::streamsize n)
{
    const qint64 written = device ? device->write(s, n) : -1;
    if (written != n) {
        hasFailed = true;
        // The partial count tells the stream how much went through; a negative result from the
        // device becomes 0.
        return written < 0 ? 0 : std::streamsize(written);
    }
    return n;
}

DeviceStreamBuf::pos_type DeviceStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                   std::ios_base::openmode which)
{
    if (!device)
        return pos_type(off_type(-1));
    qint64 base = 0;
    if (dir == std::ios_base::cur)
        base = device->pos();
    else if (dir == std::ios_base::end)
        base = device->size();
    return seekpos(pos_type(off_type(base + off)), which);
}

DeviceStreamBuf::pos_type DeviceStreamBuf::seekpos(pos_type pos, std::ios_base::openmode)
{
    const qint64 target = off_type(pos);
    if (!device || target < 0)
        return pos_type(off_type(-1));
    // Asking where the device stands is no move: a sequential device answers too.
    if (target != device->pos() && !device->seek(target)) {
        hasFailed = true;
        return pos_type(off_type(-1));
    }
    return pos;
}
