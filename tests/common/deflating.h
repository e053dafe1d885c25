#ifndef DEFLATING_H
#define DEFLATING_H

#include <QByteArray>

#include <zlib.h>

namespace Deflating {

// All that the stream makes of in, flushed as asked.
inline QByteArray deflated(z_stream& z, const QByteArray& in, int flush)
{
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    char chunk[65536];
    do {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        deflate(&z, flush);
        out.append(chunk, int(sizeof chunk - z.avail_out));
    } while (z.avail_out == 0);
    return out;
}

} // namespace Deflating

#endif // DEFLATING_H
