#pragma once

#include "Classes/Application/MainView/Main/QXTouchBarControllerProtocol.h"
#include "Classes/Application/MainView/TouchBar/QXTouchBarButton.h"
#include "Platform/QXNotificationObserver.h"

#include <QObject>
#include <QPointer>
#include <QSlider>
#include <QStringList>

#include <memory>
#include <vector>

class QXAppStateService;
class QXMainModelProtocol;
class QXSPluginModeManager;
#include "Classes/Application/MainView/TouchBar/QXTouchBarStrip.h"

// The bar of one mode: the identifiers of its items, in order, made by its delegate.
struct QXTouchBar {
    QStringList defaultItemIdentifiers;
};

// The Touch Bar of a document window, as a model of items per mode: identifiers, the
// item views (buttons, sliders, groups, the denoise scrubber and the mode panels), their
// actions (UI marks, app-state calls, notifications for the option bars) and their states.
// An optional strip under the top bar shows the same items.
class QXTouchBarController : public QObject, public QXTouchBarControllerProtocol {
public:
    static inline const QString kHandGroup = QStringLiteral("com.Zevrane.TouchBar.HandGroupZev");
    static inline const QString kBrushGroup = QStringLiteral("com.Zevrane.TouchBar.BrushGroupZev");
    static inline const QString kRadialGroup = QStringLiteral("com.Zevrane.TouchBar.RadialGroupZev");
    static inline const QString kGradientGroup = QStringLiteral("com.Zevrane.TouchBar.GradientGroupZev");
    static inline const QString kCropGroup = QStringLiteral("com.Zevrane.TouchBar.CropGroupZev");
    static inline const QString kTransformGroup = QStringLiteral("com.Zevrane.TouchBar.TransformGroupZev");
    static inline const QString kCloneGroup = QStringLiteral("com.Zevrane.TouchBar.CloneGroupZev");
    static inline const QString kEraseGroup = QStringLiteral("com.Zevrane.TouchBar.EraseGroupZev");
    static inline const QString kSliderLabel = QStringLiteral("com.Zevrane.TouchBar.SliderLabel");
    static inline const QString kCloneSlider = QStringLiteral("com.Zevrane.TouchBar.CloneSlider");
    static inline const QString kEraseSlider = QStringLiteral("com.Zevrane.TouchBar.EraseSlider");
    static inline const QString kDenoiseScrubber = QStringLiteral("com.Zevrane.TouchBar.DenoiseScrubber");
    static inline const QString kDenoiseScrubberCell = QStringLiteral("com.Zevrane.TouchBar.DenoiseScrubberCell");
    static inline const QString kDenoiseApply = QStringLiteral("com.Zevrane.TouchBar.DenoiseApply");
    static inline const QString kBiColor = QStringLiteral("com.Zevrane.TouchBar.BiColor");
    static inline const QString kDodgeBurn = QStringLiteral("com.Zevrane.TouchBar.DodgeBurn");
    static inline const QString kAdjGradient = QStringLiteral("com.Zevrane.TouchBar.AdjGradient");
    static inline const QString kFilterLensCorrection = QStringLiteral("com.Zevrane.TouchBar.FilterLensCorrection");
    static inline const QString kFilterTransform = QStringLiteral("com.Zevrane.TouchBar.FilterTransform");
    static inline const QString kModesSegmentedControl = QStringLiteral("com.Zevrane.TouchBar.ModesSegmentedControl");
    // The platform's own identifiers.
    static inline const QString kFixedSpaceSmall = QStringLiteral("NSTouchBarItemIdentifierFixedSpaceSmall");
    static inline const QString kOtherItemsProxy = QStringLiteral("NSTouchBarItemIdentifierOtherItemsProxy");
    // What the option bars and the top bar hear.
    static inline const QString kQXTouchBarShowPresetsNotification = QStringLiteral("kQXTouchBarShowPresetsNotification");
    static inline const QString kQXTouchBarShowAdjustersNotification = QStringLiteral("kQXTouchBarShowAdjustersNotification");
    static inline const QString kQXTouchBarTransformResetNotification = QStringLiteral("kQXTouchBarTransformResetNotification");
    static inline const QString kQXTouchBarDenoiseApplyNotification = QStringLiteral("kQXTouchBarDenoiseApplyNotification");
    static inline const QString kQXTouchBarDenoisePresetSelectedNotification
        = QStringLiteral("kQXTouchBarDenoisePresetSelectedNotification");
    static inline const QString kQXDenoisePresetChangedNotification = QStringLiteral("kQXDenoisePresetChangedNotification");
    static inline const QString kFlagKey = QStringLiteral("flag");
    static inline const QString kIndexKey = QStringLiteral("index");
    // The object name of the window's container the strip goes into.
    static inline const QString kStripContainerName = QStringLiteral("QXTouchBarStripContainer");
    static inline const QColor kSeparatorColor = QColor(41, 41, 41);
    static inline const QColor kScrubberBackgroundColor = QColor(53, 53, 53);
    static constexpr int kScrubberItemWidth = 86;
    static constexpr int kScrubberHeight = 30;
    static constexpr int kScrubberWidth = 310;
    static constexpr int kDoneGroupMinimumWidth = 143;

    QXTouchBarController();
    ~QXTouchBarController() override;

    // ---- protocol: the document (initWithMainModel), and the bar's end at every transit
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    void invalidateTouchBar() override;

    // A new bar for the current mode; the current one (made on demand) until invalidated.
    std::shared_ptr<QXTouchBar> makeTouchBar() const;
    std::shared_ptr<QXTouchBar> touchBar();
    static QStringList defaultItemIdentifiersForMode(quint64 mode);
    // The view of an item of the table (owned by the caller), nothing for any other identifier.
    QWidget* makeItemForIdentifier(const QString& identifier);

    // ---- tool-mode segments: transform, clone, erase, denoise, crop (none for the Photoshop hosts)
    struct ModeSegment {
        QString image;
        quint64 mode;
        int width;
    };
    static QList<ModeSegment> modeSegmentsForHost(const QXSPluginModeManager& host);
    // The item of kModesSegmentedControl: one segment per tool mode, each starting its mode.
    QWidget* modesSegmentedControl();
    void changeModePressed(quint64 mode);

    // ---- scrubber
    int numberOfItemsForScrubber() const { return int(denoisePresetNames().size()); }
    void scrubberDidSelectItemAtIndex(int index);
    static QStringList denoisePresetNames();

    // ---- actions
    void handleTouchBarButtonClicked(QXAbstractButton* sender);
    void presetsButtonPressed();
    void adjustersButtonPressed();
    void addFilterPressed();
    void cloneSliderDidChangeValue(int value);
    void eraseSliderDidChangeValue(int value);
    void eraseModeDrawPressed();
    void eraseModeErasePressed();
    void cropResetButtonPressed();
    void transformResetButtonPressed();
    void denoiseApplyButtonPressed();

    // ---- validation
    void validateCompareButtons();
    void validatePanelsSegmentedControl();
    void validateAddFilterButton();
    void validateCloneSlider();
    void validateEraseSlider();
    void validateEraseModeButtons();
    void validateDenoiseScrubber(int index);

    // ---- the controls, once made
    QXTouchBarButton* quickPreviewButton() const { return m_quickPreviewButton; }
    QXTouchBarButton* compareButton() const { return m_compareButton; }
    QXTouchBarButton* presetsButton() const { return m_presetsButton; }
    QXTouchBarButton* adjustersButton() const { return m_adjustersButton; }
    QXTouchBarButton* addFilterButton() const { return m_addFilterButton; }
    QXTouchBarButton* cropButton() const { return m_cropButton; }
    QXTouchBarButton* transButton() const { return m_transButton; }
    QXTouchBarButton* cloneButton() const { return m_cloneButton; }
    QXTouchBarButton* eraseButton() const { return m_eraseButton; }
    QXTouchBarButton* eraseModeDrawButton() const { return m_eraseModeDrawButton; }
    QXTouchBarButton* eraseModeEraseButton() const { return m_eraseModeEraseButton; }
    QSlider* cloneSlider() const { return m_cloneSlider; }
    QSlider* eraseSlider() const { return m_eraseSlider; }
    QWidget* denoiseScrubber() const { return m_denoiseScrubber; }
    int selectedDenoiseIndex() const { return m_selectedDenoiseIndex; }

    // The strip under the top bar (off unless the user default is on).
    static bool isStripVisible();
    QXTouchBarStrip* strip() const { return m_strip; }

private:
    QWidget* handModeView();
    QWidget* cropOrTransformModeView(qint64 doneMark);
    QWidget* cloneGroupView();
    QWidget* eraseGroupView();
    QWidget* modePanel(const QString& identifier);
    QWidget* makeDenoiseScrubber();
    QXTouchBarButton* iconButtonWithIdentifier(QPointer<QXTouchBarButton>& slot, const QString& title, qint64 mark,
        QXTouchBarButton::Type type = QXTouchBarButton::MomentaryPushIn);
    QXTouchBarButton* doneButton(qint64 mark);
    QXTouchBarButton* applyButton();
    QSlider* sliderItem(int minimum, int maximum, int value);
    std::shared_ptr<QXAppStateService> appState() const;
    void post(const QString& name, const QVariantMap& info = {}) const;
    void refreshStrip();

    std::weak_ptr<QXMainModelProtocol> m_model;
    std::weak_ptr<QXAppStateService> m_appState;
    std::shared_ptr<QXTouchBar> m_touchBar;
    std::vector<QXNotificationObserver> m_observers;
    QPointer<QXTouchBarButton> m_quickPreviewButton, m_compareButton, m_presetsButton, m_adjustersButton,
        m_addFilterButton, m_cropButton, m_transButton, m_cloneButton, m_eraseButton, m_eraseModeDrawButton,
        m_eraseModeEraseButton;
    QPointer<QSlider> m_cloneSlider, m_eraseSlider;
    QPointer<QWidget> m_denoiseScrubber;
    int m_selectedDenoiseIndex = 0;
    QPointer<QXTouchBarStrip> m_strip;
};
