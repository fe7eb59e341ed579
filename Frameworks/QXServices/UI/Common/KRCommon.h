#pragma once

#include "Frameworks/QXServices/UI/Common/QXSliderValues.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuSettings.h"

#include <QColor>
#include <QCursor>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QWidget;
class QXSingleSliderPopoverController;
class QXSuperPopoverController;

// The small functions every controller of the application shares: the
// interface properties ("UIProperties" in the resources), alert texts, linear
// value mapping, lens-correction switches and effect look-ups in a layer tree,
// popover styling, bundle paths, links, the texture picker, the scrollers and
// the single-slider popover. Main thread only.
class KRCommon {
public:
    static inline const QString kUIPropertiesName = QStringLiteral("UIProperties");
    static inline const QString kApplicationName = QStringLiteral("Zevrane");
    static inline const QString kLensCorrectionSubLayerIdentifier
        = QStringLiteral("LensCorrectionAdjustmentSubLayer");
    static inline const QString kAutoLensCorrectionOn = QStringLiteral("AutoLensCorrectionOn");
    static inline const QString kChromaticAberrationOn = QStringLiteral("ChromaticAberrationOn");
    static inline const QString kDefringeOn = QStringLiteral("DefringeOn");
    static inline const QString kCustomTextureDirURLKey = QStringLiteral("QXCustomTextureDirURL");
    static inline const QString kLoggerConfigName = QStringLiteral("QXLoggerConfig");

    // Interface properties. Read once from Resources/UIProperties.plist; a
    // missing or unreadable file answers nothing, 0 and false everywhere.
    static QVariant uiPropertiesObjectForKey(const QString& key);
    static QColor uiPropertiesColorForKey(const QString& key);
    static double uiPropertiesFloatForKey(const QString& key);
    static bool uiPropertiesBoolForKey(const QString& key);
    // A colour is "#rrggbb", or {"string": "#rrggbb", "alpha": number}; anything else is no colour.
    static QColor colorFromUIPropertiesValue(const QVariant& value);
    // Replaces the loaded properties (start-up with another file, tests); nullopt means "no file".
    static void setUIProperties(std::optional<QVariantMap> properties);
    static bool loadUIPropertiesFromFile(const QString& path);

    // Alerts. Type 0: the image is too small for the editor.
    enum AlertType : quint64 { kImageTooSmallAlert = 0 };
    static std::optional<QString> messageTextForAlertType(quint64 type);
    static std::optional<QString> informativeTextForAlertType(quint64 type);

    // Linear maps between ranges, without clamping.
    static double slopeWithOldMin(double oldMin, double oldMax, double newMin, double newMax)
    {
        return (newMax - newMin) / (oldMax - oldMin);
    }
    static double mapValue(double value, double slope, double oldMin, double newMin)
    {
        return (value - oldMin) * slope + newMin;
    }
    static double mappedValue(double value, double oldMin, double oldMax, double newMin, double newMax)
    {
        return mapValue(value, slopeWithOldMin(oldMin, oldMax, newMin, newMax), oldMin, newMin);
    }

    // Lens correction of a layer. Layers, effects and parameters are pointer-like
    // (raw or shared pointers) to objects with the model's accessors.
    template <class LayerPtr> static auto lensCorrectionEffectForLayer(const LayerPtr& layer);
    template <class LayerPtr>
    static auto lensCorrectionParameterWithId(const QString& identifier, const LayerPtr& layer);
    template <class LayerPtr>
    static void setLensSwitch(const QString& identifier, bool enabled, const LayerPtr& layer);
    template <class LayerPtr> static bool lensSwitch(const QString& identifier, const LayerPtr& layer);
    template <class L> static void setFixLensDistortionEnabled(bool on, const L& layer)
    {
        setLensSwitch(kAutoLensCorrectionOn, on, layer);
    }
    template <class L> static void setRemoveChromaticAberrationEnabled(bool on, const L& layer)
    {
        setLensSwitch(kChromaticAberrationOn, on, layer);
    }
    template <class L> static void setDefringeEnabled(bool on, const L& layer)
    {
        setLensSwitch(kDefringeOn, on, layer);
    }
    template <class L> static bool fixLensDistortionEnabledForLayer(const L& layer)
    {
        return lensSwitch(kAutoLensCorrectionOn, layer);
    }
    template <class L> static bool removeChromaticAberrationEnabledForLayer(const L& layer)
    {
        return lensSwitch(kChromaticAberrationOn, layer);
    }
    template <class L> static bool defringeEnabledForLayer(const L& layer)
    {
        return lensSwitch(kDefringeOn, layer);
    }

    // Effects in a layer tree: the layer's own effects first, then its sublayers depth first.
    template <class LayerPtr>
    static auto effectWithEffectIdentifier(const QString& effectIdentifier, const LayerPtr& layer);
    // The parameter (grouped, then ungrouped) of the effect with that identifier.
    template <class LayerPtr>
    static auto effectParameterWithIdentifier(
        const QString& parameterIdentifier, const QString& effectIdentifier, const LayerPtr& layer);

    // Copies a style's look onto a popover.
    static void setupPopoverController(
        QXSuperPopoverController* popover, const QXSuperMenuSettings& settings);

    // Paths and names.
    static QString tiffHelperLaunchPath();
    static QString sampleImageFolderPath();
    static QString applicationName() { return kApplicationName; }

    // True when the file is a camera RAW image (by its content type); false when it cannot be read.
    static bool isRawImage(const QString& path);
    // Opens web and mail links; anything else (or no URL) does nothing.
    static void openLink(const QString& link);
    // Asks for a texture image; nullopt when cancelled or when the file cannot be used (its alert was shown).
    static std::optional<QUrl> selectCustomTexture(QWidget* window);
    // Kind 0/1: vertical with right inset 7/-2; 2/3: horizontal with bottom inset 7/-2; others as 0.
    static void applyScroller(quint64 kind, QAbstractScrollArea* scrollView);
    static bool pluginsMenuAvailable();
    // Hands Resources/QXLoggerConfig.plist to the logger; its "LogRules" → "file" flag keeps the log file.
    static void setupLogger();

    // The single-slider popover, presented below `anchor`. The controller lives while the popover
    // shows and goes with it: keep it in a QPointer.
    static QXSingleSliderPopoverController* createAndPresentSingleSliderPopover(QWidget* anchor,
        QXSliderValues sliderValues, double initialValue, std::function<void(double)> valueDidChangeBlock,
        std::function<void()> popoverDidCloseBlock);
    static QXSingleSliderPopoverController* createAndPresentSingleSliderPopover(QWidget* anchor,
        QXSliderValues sliderValues, double initialValue, std::function<void(double)> valueDidChangeBlock,
        std::function<void(double)> valueDidEndChangingBlock, std::function<void()> popoverDidCloseBlock);
    static QXSingleSliderPopoverController* createAndPresentSingleSliderPopover(QWidget* anchor,
        QXSliderValues sliderValues, double initialValue, double additinalTopOffset,
        std::function<void(double)> valueDidChangeBlock, std::function<void()> popoverDidCloseBlock);
    static QXSingleSliderPopoverController* createAndPresentSingleSliderPopover(QWidget* anchor,
        QXSliderValues sliderValues, double initialValue, double additinalTopOffset,
        std::function<void(double)> valueDidChangeBlock, std::function<void(double)> valueDidEndChangingBlock,
        std::function<void()> popoverDidCloseBlock);

private:
    static const std::optional<QVariantMap>& uiProperties();
};

#include "Frameworks/QXServices/UI/Common/KRCommonLayers.h"
