#pragma once

#include "Classes/Panels/Effects/Special/QXCustomEffectViewController.h"
#include "Classes/Panels/Special/RawDevelop/QXDCPParameterViewController.h"
#include "Classes/Panels/Special/WhiteBalance/QXColorTemperatureEffectViewController.h"

#include <QHash>
#include <QPointer>

#include <functional>

class QStackedWidget;
class QVBoxLayout;
class QXContainer;
class QXSSegmentedControl;

// The panel of the develop filter: its parameters on three tabs, "Adjust" (camera profile,
// white balance, tone sliders), "Lens" and "Transform", each built the first time it shows.
// Rows that apply to RAW images only (the profile, automatic lens correction, chromatic
// aberration) are taken out of their column for other images, so the rows below close up.
class QXRawDevelopViewController : public QXCustomEffectViewController {
public:
    // Posted with the document while a geometry slider is dragged, {"highlighted": flag}; the
    // canvas shows its guide grid meanwhile.
    static inline const QString kQXSliderViewHighlightedNotification = QStringLiteral("kQXSliderViewHighlightedNotification");
    static inline const QString kHighlightedKey = QStringLiteral("highlighted");
    enum Tab { AdjustTab = 0, LensTab = 1, TransformTab = 2 };
    static constexpr int kDCPRowHeight = 25;
    static constexpr int kCheckRowHeight = 21;
    static constexpr int kTabSwitchHeight = 35;

    explicit QXRawDevelopViewController(QWidget* parent = nullptr);
    ~QXRawDevelopViewController() override;

    // The tallest tab's shown rows under the tab switch; rows hidden for this picture or filter
    // take no room.
    QSizeF preferredContentSize() const override;
    QSize sizeHint() const override;
    void setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel) override;

    void onChangeSelectedSegment(int index);
    void configureRawTab();
    void configureLensTab();
    void configureTransformTab();
    void updateControlsVisibility();
    void updateSegmentedControlVisibility(bool visible);
    void updateDCPContainerVisibility(bool visible);
    void updateAutoLensCorrectionAndChromaticAberrationContainersVisibility(bool hidden);
    void configureContainer(QXContainer* container, const QString& identifier, std::function<void(bool)> highlighted);
    void setHandleWhitePixels(bool white, bool black, const QString& identifier);
    std::function<void(bool)> highlightedCallback();

    QXSSegmentedControl* segmentedControl() const { return m_segmentedControl; }
    QStackedWidget* tabView() const { return m_tabView; }
    QXDCPParameterViewController* dcpParameterViewController() const { return m_dcpParameterViewController; }
    QXColorTemperatureEffectViewController* colorTempViewController() const { return m_colorTempViewController; }
    // The container of a row by its parameter identifier ("dcp" and "colorTemp" for the two
    // embedded controls).
    QXContainer* containerFor(const QString& identifier) const { return m_containers.value(identifier); }
    bool tabConfigured(Tab tab) const;

protected:
    bool hasRowList() const override { return false; }
    void viewDidLoad() override;

private:
    void configureTabs();
    QWidget* addTab(const QList<QPair<QString, int>>& rows);
    bool activeLayerIsRaw() const;
    int shownHeightOf(const QList<QPair<QString, int>>& rows) const;
    // After rows came or went: the panel takes its new height and the filter's tool part,
    // which sums its panels' heights, measures again.
    void fitToShownRows();

    QXSSegmentedControl* m_segmentedControl = nullptr;
    QStackedWidget* m_tabView = nullptr;
    QHash<QString, QXContainer*> m_containers;
    QPointer<QXDCPParameterViewController> m_dcpParameterViewController;
    QPointer<QXColorTemperatureEffectViewController> m_colorTempViewController;
    bool m_rawContainerConfigured = false;
    bool m_lensContainerConfigured = false;
    bool m_transformContainerConfigured = false;
};
