/*
 * Declares the EXIF strip as a widget that is also an image info provider and an observer of the
 * processor view model. Setting the main model leads to setViewModel, and that leads to
 * updateWithImageInfo; later changes enter through the two notification methods and take the same
 * path. The text helpers are static and need no widget.
 */
#pragma once

#include "Classes/Document/Periphery/QXImageProcessorViewModel.h"
#include "Classes/Service/Services/QXImageInfoProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QXMainModelProtocol;

// The side panel's EXIF strip: ISO, focal length and aperture of the open image, following the
// document's processor view model through processor changes.
class QXInfoViewController : public QXViewController,
                             public QXImageInfoProtocol,
                             public QXToolbarModelObservingProtocol {
public:
    static inline const QString kBackgroundColorKey = QStringLiteral("QXInfoViewControllerBackgroundColorKey");
    static inline const QString kNoEXIFKey = QStringLiteral("No EXIF data");

    QXInfoViewController();
    ~QXInfoViewController() override;

    QWidget* view() override { return this; }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

    std::shared_ptr<QXImageProcessorViewModel> viewModel() const { return m_viewModel; }
    // Moves the observer registration from the old model to the new one and refreshes the labels.
    // Setting the same model again does nothing.
    void setViewModel(const std::shared_ptr<QXImageProcessorViewModel>& viewModel);
    // Virtual, so a subclass can change how the values are shown while keeping the tracking of the
    // model.
    virtual void updateWithImageInfo(const std::optional<QXExifInfo>& info);
    void didChangeExifInfo(QXImageProcessorViewModel* model) override;
    // Handler for the record that notificationObserversForMainModel returns.
    void onImageProcessorWrapperDidChange(const QXNotification& notification);

    // The texts of the three fields (empty when unknown).
    static QString isoText(double isoSpeed);
    static QString focalLengthText(double focalLength);
    static QString apertureText(double fNumber);

    QWidget* infoView() const { return m_infoView; }
    QLabel* isoLabel() const { return m_isoLabel; }
    QLabel* focalLength() const { return m_focalLength; }
    QLabel* apertureLabel() const { return m_apertureLabel; }
    QWidget* isoSeparator() const { return m_isoSeparator; }
    QWidget* focalLengthSeparator() const { return m_focalLengthSeparator; }
    QWidget* apertureSeparator() const { return m_apertureSeparator; }
    QLabel* noEXIFLabel() const { return m_noEXIFLabel; }

protected:
    // Null once the document has gone, so callers must test it.
    std::shared_ptr<QXMainModelProtocol> documentModel() const { return m_document.lock(); }

private:
    // Weak, so the strip does not keep a closed document alive.
    std::weak_ptr<QXMainModelProtocol> m_document;
    // Shared, so the model stays valid for removeObserver in the destructor.
    std::shared_ptr<QXImageProcessorViewModel> m_viewModel;
    // The widgets belong to their Qt parents; these pointers turn null when a widget is deleted.
    QPointer<QWidget> m_infoView;
    QPointer<QLabel> m_isoLabel, m_focalLength, m_apertureLabel, m_noEXIFLabel;
    QPointer<QWidget> m_isoSeparator, m_focalLengthSeparator, m_apertureSeparator;
};
