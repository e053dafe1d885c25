#ifndef QVIDEOENCODER_H
#define QVIDEOENCODER_H

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

// FFmpeg stays out of this header: only the encoder's own source sees the
// library headers, so users of the class need no FFmpeg include path.
struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVOutputFormat;
struct AVPacket;
struct AVStream;
struct SwsContext;

class FrameQueue;

// Writes a sequence of same-sized images as the one video stream of a
// container file (MP4 with H.264 for the export). The k-th image handed over
// after createFile() is shown at k / fps seconds.
//
// encodeImage() checks and copies the image and returns; the colour
// conversion and the encoding run on a thread of the encoder's own, a few
// frames behind, so that the caller can draw the next frame meanwhile. A
// frame that fails there is reported by the calls after it (-1) and by
// close() (false). close() writes every frame handed over before it ends the
// file.
class QVideoEncoder
{
public:
    QVideoEncoder();

protected:
    virtual int encodeImage_p(const QImage &image, bool custompts, unsigned int pts);

public:
    virtual ~QVideoEncoder();
    virtual bool close();
    virtual int encodeImage(const QImage &image);
    virtual int encodeImagePts(const QImage &image, unsigned int pts);
    virtual bool isOk();

    bool createFile(const QString &fileName, unsigned int width, unsigned int height,
                    unsigned int bitrate, unsigned int gop, unsigned int fps);

    unsigned getWidth() const { return frameWidth; }
    unsigned getHeight() const { return frameHeight; }
    bool isSizeValid() const;

    // Plain integer BT.601 conversion into the YUV picture, an alternative to
    // the libswscale path that encodeImage() uses. Not while frames are being
    // encoded.
    bool convertImage(const QImage &image);

    QVideoEncoder(const QVideoEncoder &) = delete;
    QVideoEncoder &operator=(const QVideoEncoder &) = delete;

protected:
    struct FormatContextDeleter { void operator()(AVFormatContext *context) const; };
    struct CodecContextDeleter { void operator()(AVCodecContext *context) const; };
    struct FrameDeleter { void operator()(AVFrame *frame) const; };
    struct PacketDeleter { void operator()(AVPacket *packet) const; };
    struct ScaleContextDeleter { void operator()(SwsContext *context) const; };

    bool convertImage_sws(const QImage &image);
    // Converts one image and hands it to the codec, writing every packet it
    // has ready. Runs on the encoding thread while a file is open.
    bool encodeNow(const QImage &image, int64_t pts);

    // Threads that share the colour conversion of one frame, each a slice of
    // its rows; 1 converts it in one piece. The picture is the same either way.
    int conversionThreads;

    unsigned frameWidth = 0;
    unsigned frameHeight = 0;
    unsigned bitRate = 0;
    unsigned gopSize = 0;
    bool opened = false;
    unsigned frameCount = 1;

    std::unique_ptr<AVFormatContext, FormatContextDeleter> formatContext;
    const AVOutputFormat *outputFormat = nullptr;
    AVStream *videoStream = nullptr;   // owned by formatContext
    std::unique_ptr<AVCodecContext, CodecContextDeleter> codecContext;
    const AVCodec *encoder = nullptr;

    // Allocated once per file; its buffer is reused for every frame.
    std::unique_ptr<AVFrame, FrameDeleter> yuvFrame;
    // Kept across files: it is only rebuilt when the frame size changes.
    std::unique_ptr<SwsContext, ScaleContextDeleter> scaleContext;
    int scaleWidth = 0;
    int scaleHeight = 0;
    int scaleThreads = 0;
    // Lends the image being converted to libswscale without copying it.
    std::unique_ptr<AVFrame, FrameDeleter> sourceFrame;
    std::unique_ptr<AVPacket, PacketDeleter> packet;

private:
    bool checkImage(const QImage &image) const;
    // A conversion context for the frame size and thread count, made once.
    bool makeScaleContext();
    // Checks the image and makes the YUV picture ready to be written.
    bool prepareFrame(const QImage &image);
    int sendFrame(AVFrame *frame);

    // Timestamp of the next frame, in units of 1/fps.
    int64_t nextPts = 0;
    // Frames on their way to the encoding thread; there while a file is open.
    std::unique_ptr<FrameQueue> queue;
};

#endif // QVIDEOENCODER_H
