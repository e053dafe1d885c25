#include "qvideoencoder.h"

#include "framequeue.h"

#include <QDebug>
#include <QFile>
#include <QThread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Options are handed from the encoder to the muxer by pointer, so a
// unique_ptr does not fit; this frees whatever is left on every path.
struct Options
{
    AVDictionary *dict = nullptr;
    ~Options() { av_dict_free(&dict); }
};

// QImage::Format_RGB32 and Format_ARGB32 hold one native-endian 0xAARRGGBB
// word per pixel, which is what AV_PIX_FMT_RGB32 means on either endianness.
constexpr AVPixelFormat imagePixelFormat = AV_PIX_FMT_RGB32;

// Frames that wait for the encoding thread while it works on another: enough
// to ride out a slow frame, few enough to keep memory and latency small.
constexpr int queueLength = 2;

// The image belongs to its QImage: libswscale only borrows it.
void keepImageData(void *, uint8_t *) {}

} // namespace

void QVideoEncoder::FormatContextDeleter::operator()(AVFormatContext *context) const
{
    if (context->pb && !(context->oformat->flags & AVFMT_NOFILE))
        avio_closep(&context->pb);
    avformat_free_context(context);
}

void QVideoEncoder::CodecContextDeleter::operator()(AVCodecContext *context) const
{
    avcodec_free_context(&context);
}

void QVideoEncoder::FrameDeleter::operator()(AVFrame *frame) const
{
    av_frame_free(&frame);
}

void QVideoEncoder::PacketDeleter::operator()(AVPacket *packet) const
{
    av_packet_free(&packet);
}

void QVideoEncoder::ScaleContextDeleter::operator()(SwsContext *context) const
{
    sws_freeContext(context);
}

QVideoEncoder::QVideoEncoder()
    : conversionThreads(qBound(1, QThread::idealThreadCount(), 8))
{
    // Since FFmpeg 4 every codec and format is registered on its own.
    qDebug() << "License: %s\n" << avformat_license();
    qDebug() << "AVCodec version %d\n" << avformat_version();
    qDebug() << "AVFormat configuration: %s\n" << avformat_configuration();
}

QVideoEncoder::~QVideoEncoder()
{
    close();
}

bool QVideoEncoder::isSizeValid() const
{
    return frameWidth % 8 == 0 && frameHeight % 8 == 0;
}

bool QVideoEncoder::isOk()
{
    return opened;
}

bool QVideoEncoder::createFile(const QString &fileName, unsigned int width, unsigned int height,
                               unsigned int bitrate, unsigned int gop, unsigned int fps)
{
    frameCount = 1;
    close();

    frameWidth = width;
    frameHeight = height;
    bitRate = bitrate;
    gopSize = gop;

    if (!isSizeValid()) {
        qDebug() << "Invalid size\n";
        return false;
    }

    const QByteArray name = QFile::encodeName(fileName);

    const AVOutputFormat *format = av_guess_format(nullptr, name.constData(), nullptr);
    if (!format) {
        qDebug() << "Could not deduce output format from file extension: using MPEG.\n";
        format = av_guess_format("mpeg", nullptr, nullptr);
    }
    if (!format) {
        qDebug() << "Could not find suitable output format\n";
        return false;
    }

    // Everything is built in locals and only handed to the members once the
    // header is written, so a failure on the way frees it all and leaves the
    // encoder closed.
    std::unique_ptr<AVFormatContext, FormatContextDeleter> container;
    {
        AVFormatContext *context = nullptr;
        avformat_alloc_output_context2(&context, format, nullptr, name.constData());
        container.reset(context);
    }
    if (!container) {
        qDebug() << "Error allocating format context\n";
        return false;
    }
    qDebug() << "Output file:" << fileName;

    AVStream *stream = avformat_new_stream(container.get(), nullptr);
    if (!stream) {
        qDebug() << "Could not allocate stream\n";
        return false;
    }

    const AVCodec *codec = avcodec_find_encoder(format->video_codec);
    if (!codec) {
        qDebug() << "codec not found\n";
        return false;
    }

    Options options;
    // Another encoder (the MPEG fallback) would refuse these names and fail to open.
    if (codec->id == AV_CODEC_ID_H264) {
        av_dict_set(&options.dict, "profile", "high", 0);
        av_dict_set(&options.dict, "level", "4", 0);
    }
    av_dict_set(&options.dict, "rc_min_rate", "5000000", 0);

    std::unique_ptr<AVCodecContext, CodecContextDeleter> context(avcodec_alloc_context3(codec));
    if (!context) {
        qDebug() << "codec not found\n";
        return false;
    }
    context->codec_id = codec->id;
    context->codec_type = AVMEDIA_TYPE_VIDEO;
    context->profile = FF_PROFILE_H264_BASELINE;
    context->width = int(width);
    context->height = int(height);
    context->time_base = AVRational{1, int(fps)};
    context->framerate = AVRational{int(fps), 1};
    context->gop_size = int(gop);
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->global_quality = 1;
    context->qmin = 1;
    context->qmax = 21;
    context->thread_count = 10;
    if (format->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    int ret = avcodec_open2(context.get(), codec, &options.dict);
    if (ret < 0) {
        qDebug() << "could not open codec " << ret;
        return false;
    }
    ret = avcodec_parameters_from_context(stream->codecpar, context.get());
    if (ret < 0) {
        qDebug() << "could not open codec " << ret;
        return false;
    }
    stream->time_base = context->time_base;
    stream->avg_frame_rate = context->framerate;
    av_dump_format(container.get(), 0, name.constData(), 1);

    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> source(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> pkt(av_packet_alloc());
    if (frame) {
        frame->format = context->pix_fmt;
        frame->width = context->width;
        frame->height = context->height;
    }
    if (!frame || !source || !pkt || av_frame_get_buffer(frame.get(), 0) < 0) {
        qDebug() << "Can't init frame\n";
        return false;
    }

    if (!(format->flags & AVFMT_NOFILE)) {
        if (avio_open(&container->pb, name.constData(), AVIO_FLAG_WRITE) < 0) {
            qDebug() << "Could not open '%s'\n" << fileName;
            return false;
        }
    }

    ret = avformat_write_header(container.get(), &options.dict);
    if (ret < 0) {
        qDebug() << "could not write header " << ret;
        return false;
    }

    formatContext = std::move(container);
    outputFormat = format;
    videoStream = stream;
    codecContext = std::move(context);
    encoder = codec;
    yuvFrame = std::move(frame);
    sourceFrame = std::move(source);
    packet = std::move(pkt);
    nextPts = 0;
    queue.reset(new FrameQueue(queueLength, [this](const QImage &image, int64_t pts) {
        return encodeNow(image, pts);
    }));
    opened = true;
    return true;
}

int QVideoEncoder::encodeImage(const QImage &image)
{
    qDebug() << "Frame#" << frameCount;
    ++frameCount;
    return encodeImage_p(image, false, 0);
}

int QVideoEncoder::encodeImagePts(const QImage &image, unsigned int pts)
{
    return encodeImage_p(image, true, pts);
}

int QVideoEncoder::encodeImage_p(const QImage &image, bool custompts, unsigned int pts)
{
    if (!opened)
        return -1;
    if (!checkImage(image))
        return -1;

    const int64_t framePts = custompts ? int64_t(pts) : nextPts;
    nextPts = framePts + 1;
    queue->push(image, framePts);
    // Nothing is written for this frame yet; a failure is that of a frame
    // before it.
    return queue->failed() ? -1 : 0;
}

bool QVideoEncoder::encodeNow(const QImage &image, int64_t pts)
{
    if (!convertImage_sws(image))
        return false;
    yuvFrame->pts = pts;
    return sendFrame(yuvFrame.get()) >= 0;
}

// Hands one frame (or, with nullptr, the end of the stream) to the encoder and
// writes every packet it has ready. Returns the bytes written, -1 on failure.
int QVideoEncoder::sendFrame(AVFrame *frame)
{
    int ret = avcodec_send_frame(codecContext.get(), frame);
    if (ret < 0) {
        qDebug() << "Error encoding frame " << ret;
        return -1;
    }

    int written = 0;
    for (;;) {
        ret = avcodec_receive_packet(codecContext.get(), packet.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return written;
        if (ret < 0) {
            qDebug() << "Error encoding frame " << ret;
            return -1;
        }
        const int size = packet->size;
        av_packet_rescale_ts(packet.get(), codecContext->time_base, videoStream->time_base);
        packet->stream_index = videoStream->index;
        ret = av_interleaved_write_frame(formatContext.get(), packet.get());
        if (ret < 0) {
            qDebug() << "Error writing frame " << ret;
            return -1;
        }
        written += size;
    }
}

bool QVideoEncoder::close()
{
    if (!opened)
        return false;

    // The frames still queued come first; then an encoder with threads or
    // B-frames still holds the last pictures: ask for them before the
    // trailer, or the end of the video is lost.
    bool ok = queue->finish();
    queue.reset();
    ok = sendFrame(nullptr) >= 0 && ok;
    const int ret = av_write_trailer(formatContext.get());
    if (ret < 0) {
        qDebug() << "Error writing trailer " << ret;
        ok = false;
    }

    codecContext.reset();
    yuvFrame.reset();
    sourceFrame.reset();
    packet.reset();
    videoStream = nullptr;
    formatContext.reset();
    encoder = nullptr;
    outputFormat = nullptr;
    opened = false;
    return ok;
}

bool QVideoEncoder::checkImage(const QImage &image) const
{
    if (unsigned(image.width()) != frameWidth || unsigned(image.height()) != frameHeight) {
        qDebug() << "Wrong image size!\n";
        return false;
    }
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
        qDebug() << "Wrong image format\n";
        return false;
    }
    return true;
}

bool QVideoEncoder::prepareFrame(const QImage &image)
{
    if (!checkImage(image))
        return false;
    // The encoder may still hold a reference to the previous picture.
    return yuvFrame && av_frame_make_writable(yuvFrame.get()) >= 0;
}

bool QVideoEncoder::makeScaleContext()
{
    const int width = int(frameWidth);
    const int height = int(frameHeight);
    if (scaleContext && scaleWidth == width && scaleHeight == height
        && scaleThreads == conversionThreads)
        return true;
    scaleContext.reset(sws_alloc_context());
    SwsContext *context = scaleContext.get();
    if (!context
        || av_opt_set_int(context, "srcw", width, 0) < 0
        || av_opt_set_int(context, "srch", height, 0) < 0
        || av_opt_set_int(context, "src_format", imagePixelFormat, 0) < 0
        || av_opt_set_int(context, "dstw", width, 0) < 0
        || av_opt_set_int(context, "dsth", height, 0) < 0
        || av_opt_set_int(context, "dst_format", AV_PIX_FMT_YUV420P, 0) < 0
        || av_opt_set_int(context, "sws_flags", SWS_BICUBIC, 0) < 0
        || av_opt_set_int(context, "threads", conversionThreads, 0) < 0
        || sws_init_context(context, nullptr, nullptr) < 0) {
        scaleContext.reset();
        return false;
    }
    scaleWidth = width;
    scaleHeight = height;
    scaleThreads = conversionThreads;
    return true;
}

bool QVideoEncoder::convertImage_sws(const QImage &image)
{
    if (!prepareFrame(image))
        return false;
    if (!makeScaleContext()) {
        qDebug() << "Cannot initialize the conversion context\n";
        return false;
    }

    // The image is lent as a read-only buffer that nobody frees: the scaler
    // wants a counted reference, and a copy would cost a whole frame.
    AVFrame *source = sourceFrame.get();
    source->format = imagePixelFormat;
    source->width = image.width();
    source->height = image.height();
    source->data[0] = const_cast<uint8_t *>(image.constBits());
    source->linesize[0] = int(image.bytesPerLine());
    source->buf[0] = av_buffer_create(source->data[0], int(image.sizeInBytes()), keepImageData,
                                      nullptr, AV_BUFFER_FLAG_READONLY);
    if (!source->buf[0])
        return false;
    const int ret = sws_scale_frame(scaleContext.get(), yuvFrame.get(), source);
    av_frame_unref(source);
    return ret >= 0;
}

bool QVideoEncoder::convertImage(const QImage &image)
{
    if (!prepareFrame(image))
        return false;

    const int width = int(frameWidth);
    const int height = int(frameHeight);

    for (int y = 0; y < height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uint8_t *yPlane = yuvFrame->data[0] + y * yuvFrame->linesize[0];
        for (int x = 0; x < width; ++x) {
            const int r = qRed(line[x]);
            const int g = qGreen(line[x]);
            const int b = qBlue(line[x]);
            yPlane[x] = uint8_t((2104 * r + 4130 * g + 802 * b + 135168) >> 13);
        }
    }

    // Sizes are multiples of 8, so every 2x2 block is whole.
    for (int y = 0; y < height; y += 2) {
        const QRgb *top = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        const QRgb *bottom = reinterpret_cast<const QRgb *>(image.constScanLine(y + 1));
        uint8_t *uPlane = yuvFrame->data[1] + (y / 2) * yuvFrame->linesize[1];
        uint8_t *vPlane = yuvFrame->data[2] + (y / 2) * yuvFrame->linesize[2];
        for (int x = 0; x < width; x += 2) {
            const QRgb block[] = {top[x], top[x + 1], bottom[x], bottom[x + 1]};
            int r = 0, g = 0, b = 0;
            for (QRgb pixel : block) {
                r += qRed(pixel);
                g += qGreen(pixel);
                b += qBlue(pixel);
            }
            r = (r + 2) >> 2;
            g = (g + 2) >> 2;
            b = (b + 2) >> 2;
            uPlane[x / 2] = uint8_t((3598 * b - 1214 * r - 2384 * g + 1052672) >> 13);
            vPlane[x / 2] = uint8_t((3598 * r - 585 * b - 3013 * g + 1052672) >> 13);
        }
    }
    return true;
}
