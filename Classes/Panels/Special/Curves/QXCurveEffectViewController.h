#pragma once

#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"
#include "Classes/Panels/Special/Curves/QXToneCurve.h"
#include "Platform/QXNotificationObserver.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QVariantList>

#include <optional>
#include <vector>

class QXAbstractButton;
class QXCurveView;
class QXHistogramView;
class QXIPParameter;

// The curves panel: four curves (RGB, red, green, blue), each kept as the optional data
// [power, x0, y0, x1, y1, …] of one parameter; channel buttons choose the curve the editor
// edits over the histogram of that channel. It keeps no curve of its own beyond a cache
// rebuilt from the parameters, so undo, presets and resets redraw it.
class QXCurveEffectViewController : public QXEffectViewController {
public:
    static constexpr double kPreferredHeight = 258;

    explicit QXCurveEffectViewController(QWidget* parent = nullptr);
    ~QXCurveEffectViewController() override;

    void setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel) override;
    QSizeF preferredContentSize() const override { return { 0, kPreferredHeight }; }

    const QList<QXToneCurve>& curves() const { return m_curves; }
    qint64 sourceCurveIndex() const { return m_sourceCurveIndex; }
    QXCurveView* curveView() const { return m_curveView; }
    QXHistogramView* histogramView() const { return m_histogramView; }
    QXAbstractButton* channelButton(int index) const { return m_buttons.value(index); }

    static QColor colorForCurveAtIndex(qint64 index);
    static QXToneCurve createCurveWithParameter(const std::shared_ptr<QXIPParameter>& parameter);
    // None for exactly the default (0.5, 0, 0, 1, 1).
    static std::optional<QVariantList> checkOptionalDataForDefault(const QVariantList& data);

    void changeCurve(QXAbstractButton* sender);
    void validateSelectedCurve();
    void validateSourceCurve();
    void curveChanged(QXCurveView* sender);

protected:
    bool hasRowList() const override { return false; }
    void viewDidLoad() override;

private:
    void observeParameters();
    void parameteroptionalDataDidChange(const std::shared_ptr<QXIPParameter>& parameter);
    void imageDidChange();

    QList<QXToneCurve> m_curves;
    qint64 m_sourceCurveIndex = 0;
    QXCurveView* m_curveView = nullptr;
    QXHistogramView* m_histogramView = nullptr;
    QList<QXAbstractButton*> m_buttons;
    const void* m_shownEffect = nullptr;
    std::vector<QXNotificationObserver> m_parameterObservers;
    QXNotificationObserver m_thumbnailObserver;
};
