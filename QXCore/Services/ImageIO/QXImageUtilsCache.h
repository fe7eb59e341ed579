#pragma once

#include <QImage>
#include <QString>

#include <functional>

class QThreadPool;

// The process's small pictures of image files, by path, for menus and cells that show a file.
// A request is answered from memory when a picture at least as large is stored; otherwise
// the file is decoded on one shared queue, stored and delivered on the main thread, and
// requests for a path already being decoded wait for that decoding instead of starting another.
class QXImageUtilsCache {
public:
    static constexpr int kCountLimit = 50;
    using Completion = std::function<void(const QImage& thumbnail)>;

    // Main thread. No path or no file: the completion runs at once with nothing; a stored
    // picture whose longer side is at least `maxSide`: at once with it; otherwise later, on
    // the main thread, with the decoded picture or nothing.
    static void getCachedThumbForPath(const QString& path, double maxSide, Completion completion);
    // The stored picture when its longer side is at least `maxSide`, else a null image.
    static QImage storedImageForPath(const QString& path, double maxSide = 0);
    // Stores the pair when both are given; an older picture of the path is replaced.
    static void storeImage(const QImage& image, const QString& path);
    static void loadAsyncThumbForPath(const QString& path, double maxSide, Completion completion);
    // The shared decoding queue: the application's global pool.
    static QThreadPool& loadThumbOperationQueue();

    // Decodings started since the process began (tests look at it).
    static quint64 decodeCount();

private:
    static void createOperationForPath(const QString& path, double maxSide, Completion completion);
};
