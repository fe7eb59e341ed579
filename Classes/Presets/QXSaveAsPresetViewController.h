#pragma once

#include "Classes/Document/Periphery/QXImageProcessorViewModel.h"
#include "Classes/Service/Services/QXAdjustSavePresetProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <QPointer>

#include <memory>

class QXButton;
class QXMainModelProtocol;

// The small panel under the filter list with one button that saves the active layer's filters as
// a new preset; the button is enabled only while the layer has filters. It follows the document's
// processor view model, and the new one when the document replaces it.
class QXSaveAsPresetViewController : public QXViewController,
                                     public QXAdjustSavePresetProtocol,
                                     public QXToolbarModelObservingProtocol {
public:
    static inline const QString kBackgroundColorKey = QStringLiteral("QXSaveAsPresetViewControllerBackgroundColorKey");
    static inline const QString kSaveButtonTitle = QStringLiteral("Save as Preset");
    static constexpr int kHeight = 44;

    explicit QXSaveAsPresetViewController(QWidget* parent = nullptr);
    ~QXSaveAsPresetViewController() override;

    // QXContainerProtocol, QXContentProtocol
    QWidget* view() override { return this; }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;

    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;
    void imageProcessorModelDidChange();
    void setImageProcessorModel(const std::shared_ptr<QXImageProcessorViewModel>& model);
    std::shared_ptr<QXImageProcessorViewModel> imageProcessorModel() const { return m_imageProcessorModel.lock(); }
    void fillWithModel(QXImageProcessorViewModel* model);
    void onSaveButton();
    void createNewPreset(QWidget* sender);

    // QXToolbarModelObservingProtocol
    void didChangeFiltersCount(QXImageProcessorViewModel* model) override { fillWithModel(model); }

    QXButton* saveButton() const { return m_saveButton; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QXButton* m_saveButton = nullptr;
    std::weak_ptr<QXMainModelProtocol> m_document;
    std::weak_ptr<QXImageProcessorViewModel> m_imageProcessorModel;
};
