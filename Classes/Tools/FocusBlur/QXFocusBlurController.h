#pragma once

#include "Classes/Canvas/Tools/QXFocusBlurControllerProtocol.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Masks/Gradient/QXRadialGradientControlView.h"
#include "Classes/Tools/FocusBlur/QXFocusBlurAdditionalToolbar.h"
#include "Classes/Tools/FocusBlur/QXFocusBlurAdditionalToolbarDelegate.h"

#include <QPointer>
#include <QString>

#include <memory>

class QXAppStateService;
class QXMainModelProtocol;

// The focus area of a focus-blur filter: the radial control over the visible image and a small
// toolbar. Every change of the ellipse goes to the app state as the focus-area dictionary
// (seven "kQXFocusBlurUserInfo…Key" entries); Apply asks for the blur to be hidden.
class QXFocusBlurController : public QXFocusBlurControllerProtocol, public QXFocusBlurAdditionalToolbarDelegate {
public:
    static inline const QString kQXFocusBlurEffectNeededHideNotification
        = QStringLiteral("kQXFocusBlurEffectNeededHideNotification");

    QXFocusBlurController();
    ~QXFocusBlurController() override;

    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override { m_mainModel = mainModel; }
    void configureWithImageView(QXImageView* imageView, QWidget* rootView, QWidget* toolbarContainer) override;
    // The null map resets the ellipse to its default.
    void configureWithDictionary(const QVariantMap& dictionary) override;
    QWidget* focusBlurAdditionalToolbarView() override;
    void updateRadialGradientViewFrame() override;
    void turnFocusArea(quint64 fromOrientation, quint64 toOrientation) override;

    void show();
    void hide();
    void focusButtonDidClick(bool pushed) override;
    void applyButtonDidClick(bool pushed) override;

    QXRadialGradientControlView* radialGradientControlView();
    QXFocusBlurAdditionalToolbar* focusBlurAdditionalToolbar();

private:
    std::shared_ptr<QXAppStateService> appState() const;

    std::weak_ptr<QXMainModelProtocol> m_mainModel;
    QPointer<QXImageView> m_imageView;
    QPointer<QWidget> m_rootView;
    QPointer<QWidget> m_additionalToolbarContainer;
    QPointer<QXRadialGradientControlView> m_radialGradientControlView;
    QPointer<QXFocusBlurAdditionalToolbar> m_focusBlurAdditionalToolbar;
};
