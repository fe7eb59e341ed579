#pragma once

#include "Extensions/PhotosExtension/QXContentEditing.h"
#include "Platform/QXNotificationObserver.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>

#include <memory>

class QXExtensionContainerView;
class QXMainModelProtocol;
class QXMainProtocol;
class QXTopbarProtocol;

// The whole editor as a photo library's editing extension: one document around
// the image handed in, the top bar and the main view in the extension's view,
// and at the end the edited image rendered at full size as a TIFF.
class PhotoEditingViewController : public QObject, public QXContentEditingController {
public:
    static inline const QString kAdjustmentFormatVersion = QStringLiteral("1.0");
    static inline const QByteArray kAdjustmentMarker = QByteArrayLiteral("ZevraneExtentionAdjustData");
    static inline const QString kDefaultBundleIdentifier = QStringLiteral("com.quorbeck.zevrane2018.photoextension");
    static constexpr int kRawTitleDelayMs = 10000;
    // What the process ends with after the size alert.
    static constexpr int kIncorrectSizeExitCode = 3;

    PhotoEditingViewController();
    static QXContentEditingController* create();
    ~PhotoEditingViewController() override;

    // The extension's bundle identifier: the setting "ZEVRANE_PHOTO_EXTENSION_IDENTIFIER", else the default.
    static QString bundleIdentifier();
    static QSizeF sizeForImageURL(const QString& path);
    static bool validateSizeForURL(const QString& path);

    // ---- the host's calls
    bool canHandleAdjustmentData(const QXAdjustmentData& data) const override { return false; }
    void startContentEditingWithInput(const QXContentEditingInput& input, const QImage& placeholderImage) override;
    void finishContentEditingWithCompletionHandler(
        std::function<void(std::optional<QXContentEditingOutput>)> completion) override;
    void cancelContentEditing() override { clearContent(); }
    bool shouldShowCancelConfirmation() const override { return false; }
    QWidget* view() override;
    void setTestHooks(const QXPhotoEditingTestHooks& hooks) override { m_hooks = hooks; }

    // ---- view life
    void viewWillAppear();

    std::shared_ptr<QXMainModelProtocol> mainModel() const { return m_mainModel; }
    QXMainProtocol* mainController() const { return m_mainController.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void initializeClass();
    void viewDidLoad();
    void presentContent();
    void configContainerWithModel(const std::shared_ptr<QXMainModelProtocol>& model);
    void appTransitPostEscape(const QXNotification& notification);
    void loadContent();
    void showDenoiseProgress();
    // The test host's edit: a light filter with its exposure at `value` on the active layer.
    void applyTestExposure(double value);
    void clearContent();
    QWidget* currentWindow() const;

    std::optional<QXContentEditingInput> m_input;
    QPointer<QXExtensionContainerView> m_view;
    std::shared_ptr<QXTopbarProtocol> m_topbarController;
    std::shared_ptr<QXMainProtocol> m_mainController;
    std::shared_ptr<QXMainModelProtocol> m_mainModel;
    bool m_viewWillAppearDidHappen = false;
    bool m_presented = false;
    QXNotificationObserver m_postEscapeObserver;
    // Bumped when loading ends, so a pending RAW title change does nothing.
    std::shared_ptr<quint64> m_loadGeneration = std::make_shared<quint64>(0);
    QXPhotoEditingTestHooks m_hooks;
};
