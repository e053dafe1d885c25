#ifndef CANNYEDGESVGWRITER_H
#define CANNYEDGESVGWRITER_H

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>

#include <vector>

// Walks the pixels of an edge picture into polylines and writes a sketch SVG:
// one thin black path of all polylines, then the source picture embedded as
// PNG, so that the strokes are drawn first and the real picture fades in.
class CannyEdgeSVGWriter
{
public:
    // The source picture as a sketch embeds it: its size, and its PNG at the
    // default settings in Base64. Making it takes many times as long as the
    // tracing, so a caller that knows the picture early may make it ahead,
    // on a worker thread.
    struct Picture
    {
        int width = 0;
        int height = 0;
        QByteArray pngBase64;
    };
    static Picture embed(const QImage& source);
    // Reads the picture file as an image, so that this may run on a worker
    // thread; a file that cannot be read gives the picture of a null image.
    static Picture embedFile(const QString& sourcePath);

    CannyEdgeSVGWriter();
    ~CannyEdgeSVGWriter();

    // Traces edges and writes the sketch of source to file, replacing what the
    // file held. Every call starts from empty paths. False when the file could
    // not be written.
    bool save(QImage source, QImage edges, QString file);
    bool save(const Picture& source, QImage edges, QString file);

    // The sketch of a picture file: reads the source picture from sourcePath,
    // traces edges (the edge picture of that file) and writes the SVG under a
    // new name in the working folder. The full path of the SVG, or "" when it
    // could not be written. Safe on a worker thread.
    static QString writeSketch(const QString& sourcePath, const QImage& edges);
    // The same with the source picture embedded ahead.
    static QString writeSketch(const Picture& source, const QImage& edges);

private:
    struct Step
    {
        int x;
        int y;
        int next; // index of the neighbour to look at next, 0 to 9
    };

    void traceFromEmpty(const QImage& edges);
    void trace(const QImage& edges);
    void move(int x, int y);
    void add(int x, int y);
    void follow(int x, int y);
    bool isEmpty(int x, int y) const;
    void consume(int x, int y);
    bool write(const Picture& source, const QString& file) const;
    // The file's path, or "" with a warning when it could not be written.
    QString writeSketchFile(const Picture& source, const QString& file) const;

    QImage image;
    QRgb background;
    int lastX = 0;
    int lastY = 0;
    QString currentPath;
    QString allPaths;
    int pointCount = 0;
    // The open points of the depth-first walk; a single edge chain can hold
    // tens of thousands of pixels, more than a thread's stack would take as
    // nested calls.
    std::vector<Step> walk;
};

#endif // CANNYEDGESVGWRITER_H
