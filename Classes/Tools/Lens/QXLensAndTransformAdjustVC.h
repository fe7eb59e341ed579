#pragma once

#include "Classes/Panels/Effects/AdjustList/Lens/QXLensAndTransformPanelBase.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QStackedLayout;
class QXButton;
class QXIPEffect;
class QXIPParameter;
class QXParamViewController;

// The panel of the lens-correction (1007) and transform filter (1008) modes over the filters
// list: the develop layer's lens-correction effect, its first parameter group in 1007 and its
// last in 1008, as the generated controls. While "Distortion" (1007) or any transform slider
// (1008) is held, the canvas is asked for its grid. Reset puts the shown group back.
class QXLensAndTransformAdjustVC : public QXLensAndTransformPanelBase {
public:
    static inline const QString kQXSliderViewHighlightedNotification = QStringLiteral("kQXSliderViewHighlightedNotification");
    static inline const QString kHighlightedKey = QStringLiteral("highlighted");
    static inline const QString kDistortionIdentifier = QStringLiteral("Distortion");
    static inline const QString kLensCorrectionTitle = QStringLiteral("Lens Correction");
    static inline const QString kTransformTitle = QStringLiteral("Transform");

    explicit QXLensAndTransformAdjustVC(QWidget* parent = nullptr);
    ~QXLensAndTransformAdjustVC() override;

    void setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel) override;
    QSize sizeHint() const override;

    // The first effect of the view model's layer, and its first and last parameter groups.
    std::shared_ptr<QXIPEffect> lensCorrectionEffect() const;
    QList<std::shared_ptr<QXIPParameter>> lensParams() const;
    QList<std::shared_ptr<QXIPParameter>> transformParams() const;

    void configureControllers();
    void configureContainers();
    void validateViewToShow();
    void validateTitleLabel();
    void showLensController();
    void showTransformController();
    // Resets the group of the current mode (nothing outside 1007 and 1008).
    void reset();
    void resetButtonClicked();
    // Hands the button's UI mark to the reaction handler.
    void onReaction(QXButton* sender);

    const QList<QXParamViewController*>& lensVCs() const { return m_lensVCs; }
    const QList<QXParamViewController*>& transformVCs() const { return m_transformVCs; }
    QWidget* lensContainer() const { return m_lensContainer; }
    QWidget* transformContainer() const { return m_transformContainer; }
    QWidget* shownContainer() const;
    QLabel* titleLabel() const { return m_titleLabel; }
    QXButton* resetButton() const { return m_resetButton; }
    QXButton* doneButton() const { return m_doneButton; }

protected:
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

private:
    using Controllers = QList<QXParamViewController*>;
    // Makes the group's controllers, or re-binds them by position when the parameters have the
    // same identifiers in the same order; otherwise they are made anew (another effect's group).
    void configureGroupControllers(Controllers& controllers, QWidget* container,
                                   const QList<std::shared_ptr<QXIPParameter>>& parameters, bool highlightAll);
    void configureParamsContainer(QWidget* container, const Controllers& controllers);
    void appTransitPostEntered();
    std::function<void(bool)> highlightedCallback();
    quint64 toMode() const;
    quint64 currentMode() const;

    QLabel* m_titleLabel = nullptr;
    QWidget* m_adjustersContainer = nullptr;
    QStackedLayout* m_adjustersLayout = nullptr;
    QWidget* m_lensContainer = nullptr;
    QWidget* m_transformContainer = nullptr;
    QXButton* m_resetButton = nullptr;
    QXButton* m_doneButton = nullptr;
    Controllers m_lensVCs;
    Controllers m_transformVCs;
};
