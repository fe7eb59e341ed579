#pragma once

#include "Classes/Panels/Effects/Special/QXCustomEffectViewController.h"

#include <QImage>
#include <QPointer>

#include <memory>
#include <mutex>

class QFileDialog;
class QProgressBar;
class QXContainer;
class QXHistoryManagerProtocol;
class QXOperation;
class QXOperationQueue;
class QXUIImageView;

// The texture panel: a button that asks for the texture image, Amount and Zoom sliders, the
// "KeepAspectRatio", "FlipH" and "FlipV" switches (10 on, 0 off) and a small preview of the
// texture as flipped, built off the main thread. Only the newest of quick changes is shown,
// and the indicator runs while that one is being built.
class QXTextureEffectViewController : public QXCustomEffectViewController {
public:
    static inline const QString kTextureParameter = QStringLiteral("Texture");
    static inline const QString kKeepAspectRatio = QStringLiteral("KeepAspectRatio");
    static inline const QString kFlipH = QStringLiteral("FlipH");
    static inline const QString kFlipV = QStringLiteral("FlipV");
    static inline const QString kQXTextureParamDirURL = QStringLiteral("QXTextureParamDirURL");

    explicit QXTextureEffectViewController(QWidget* parent = nullptr);
    ~QXTextureEffectViewController() override;

    QSizeF preferredContentSize() const override;
    void setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel) override;

    void configureView();
    void updateUI();
    void updateTextureImage();
    QFileDialog* onChooseTexture();
    // The chosen file as the texture; false (after its alert) when it cannot be used.
    bool chooseTextureWithPath(const QString& path);
    void keepAspectRatioPressed() { togglePressed(m_keepAspectRatioButton, kKeepAspectRatio); }
    void flipHPressed() { togglePressed(m_flipHButton, kFlipH); }
    void flipVPressed() { togglePressed(m_flipVButton, kFlipV); }

    QXAbstractButton* chooseTextureButton() const { return m_chooseTextureButton; }
    QXAbstractButton* keepAspectRatioButton() const { return m_keepAspectRatioButton; }
    QXAbstractButton* flipHButton() const { return m_flipHButton; }
    QXAbstractButton* flipVButton() const { return m_flipVButton; }
    QXUIImageView* textureView() const { return m_textureView; }
    QProgressBar* progress() const { return m_progress; }
    qint64 progressRequestsCount() const { return m_progressRequestsCount; }
    // The picture the preview shows now (null when none).
    QImage shownPreview() const { return m_shownPreview; }

    void effectViewModelEffectParameterDidChange(QXEffectViewModel*, const QVariantMap& info) override;
    void effectViewModelEffectDidResetParams(QXEffectViewModel*) override;

protected:
    bool hasRowList() const override { return false; }
    void viewDidLoad() override;

private:
    struct PreviewCache;

    void togglePressed(QXAbstractButton* button, const QString& identifier);
    void showProgress();
    void hideProgress();
    void showPreview(const QImage& image);
    std::shared_ptr<QXHistoryManagerProtocol> historyManager();
    QXOperationQueue* updateTextureQueue();

    QXAbstractButton* m_chooseTextureButton = nullptr;
    QXAbstractButton* m_keepAspectRatioButton = nullptr;
    QXAbstractButton* m_flipHButton = nullptr;
    QXAbstractButton* m_flipVButton = nullptr;
    QXContainer* m_amountContainer = nullptr;
    QXContainer* m_zoomContainer = nullptr;
    QXUIImageView* m_textureView = nullptr;
    QProgressBar* m_progress = nullptr;
    std::unique_ptr<QXOperationQueue> m_updateTextureQueue;
    std::shared_ptr<QXOperation> m_updateTextureOperation;
    // The decoded thumbnail last previewed and its file; made and replaced on the queue only.
    std::shared_ptr<PreviewCache> m_previewCache;
    quint64 m_previewGeneration = 0;
    qint64 m_progressRequestsCount = 0;
    QImage m_shownPreview;
    const void* m_configuredEffect = nullptr;
};
