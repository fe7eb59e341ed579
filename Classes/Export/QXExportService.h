#pragma once

#include "Classes/Document/Export/QXExportServiceProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"
#include "Platform/QXNotificationObserver.h"

#include <QImage>
#include <QPointer>
#include <QSizeF>

#include <memory>

class QXMainModelProtocol;
class QWidget;

// Renders one document's edited image at full quality for every road out of the
// editor, on a synchronised copy of its processor so the document stays editable.
// The last image is kept for the same size and sharpening: another colour space or
// depth converts it; any change of the document's processor drops it.
class QXExportService : public QXExportServiceProtocol, public QXContentProtocol {
public:
    QXExportService() = default;
    ~QXExportService() override;
    QXExportService(const QXExportService&) = delete;
    QXExportService& operator=(const QXExportService&) = delete;

    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override { m_mainModel = mainModel; }

    void generateImageForExport(Completion completion, QSizeF newSize, QXImageColorSpace colorSpace, int depth) override;
    void generateImageForExport(Completion completion, QSizeF newSize, QXImageColorSpace colorSpace, int depth,
                                unsigned sharpenLevel, const std::shared_ptr<QXRavxProcessor>& imageProcessor) override;
    // The full form; a null processor means a copy of the document's.
    void generateImageForExport(Completion completion, QSizeF newSize, QXImageColorSpace colorSpace, int depth,
                                unsigned sharpenLevel, bool silent, const std::shared_ptr<QXRavxProcessor>& imageProcessor);
    QImage exportImage() const override { return m_exportImage; }

    // How many full renders the service asked for (tests and benchmarks).
    quint64 renderCount() const { return m_renderCount; }

    // The registration the application's start-up runs, so documents make this service.
    static void registerWithLocator();

private:
    void setExportImage(const QImage& image);
    void setNewSize(QSizeF size);
    void setSharpenLevel(unsigned level);
    static constexpr int kCopyAttempts = 20;
    static constexpr int kCopyRetryMs = 50;
    void requestCopy(const std::shared_ptr<QXRavxProcessor>& source, QSizeF newSize, QXImageColorSpace colorSpace,
                     int depth, bool silent, int attempt);
    void render(const std::shared_ptr<QXRavxProcessor>& copy, QSizeF requested, QXImageColorSpace colorSpace,
                int depth, bool silent);
    void finishGenerateImageForExportSilently(bool silent);
    void didEndExportHandler();
    QWidget* currentWindow() const;

    std::weak_ptr<QXMainModelProtocol> m_mainModel;
    QImage m_exportImage;
    // The state the kept image was rendered from: the change notice comes later than the change,
    // so a request right after an edit compares states before it hands the kept image out.
    QString m_exportImageState;
    QImage m_handOverImage;
    std::shared_ptr<QXRavxProcessor> m_exportProcessor;
    QSizeF m_newSize;
    unsigned m_sharpenLevel = 0;
    int m_depth = 0;
    QXImageColorSpace m_colorSpace = QXImageColorSpaceUnspecified;
    Completion m_processCallback;
    QXNotificationObserver m_stateObserver;
    QXNotificationObserver m_endProgressObserver;
    quint64 m_renderCount = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
