#pragma once

#include "Classes/Panels/Effects/Special/QXCustomEffectViewController.h"

#include <QColor>
#include <QGradientStops>

class QXContainer;

// The split toning panel: Amount, highlight and shadow hue and saturation, Balance, and two
// swatches of the resulting tints. Hue tracks carry a spectrum, saturation tracks run from
// dark grey to the pure hue, the balance track from dark to grey. Swatches and saturation
// tracks follow every parameter change, undo and redo included.
class QXSplitToningEffectViewController : public QXCustomEffectViewController {
public:
    static const QStringList& sliderIdentifiers();
    static QGradientStops hueSpectrum();
    static QGradientStops balanceGradient();
    // h and s in 0 … 1: the swatch HSB (h, s, 0.9 s + 0.1) and the saturation track's stops.
    static QColor swatchColor(double h, double s);
    static QGradientStops saturationGradient(double h);

    explicit QXSplitToningEffectViewController(QWidget* parent = nullptr);

    QSizeF preferredContentSize() const override { return { 0, 256 }; }
    void setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel) override;
    void configureView();
    void updateUI();
    QWidget* highlightsColorView() const { return m_highlightsColorView; }
    QWidget* shadowsColorView() const { return m_shadowsColorView; }
    QColor highlightsColor() const { return m_highlightsColor; }
    QColor shadowsColor() const { return m_shadowsColor; }
    QGradientStops saturationTrack(bool highlights) const;

    void effectViewModelEffectParameterDidChange(QXEffectViewModel*, const QVariantMap&) override { updateUI(); }

protected:
    bool hasRowList() const override { return false; }
    void viewDidLoad() override;

private:
    // h, s of the highlight or shadow parameters.
    std::pair<double, double> hueAndSaturation(bool highlights);
    QHash<QString, QXContainer*> m_containers;
    QWidget* m_highlightsColorView = nullptr;
    QWidget* m_shadowsColorView = nullptr;
    QColor m_highlightsColor, m_shadowsColor;
    const void* m_shownEffect = nullptr;
};
