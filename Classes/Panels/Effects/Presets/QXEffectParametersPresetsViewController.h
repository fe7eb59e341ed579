#pragma once

#include "Frameworks/QXServices/UI/Base/QXBundleViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXSCollectionStripView.h"
#include "Platform/QXNotificationObserver.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QSizeF>

#include <limits>
#include <memory>

class QXIPEffect;
class QXEffectParametersPresetCellController;

// The strip of an effect's presets as small coloured swatches. A click applies the preset;
// the swatch of the preset in force is marked until any parameter of the effect moves, and
// a reset marks the first swatch again.
class QXEffectParametersPresetsViewController : public QXBundleViewController {
public:
    // No preset in force.
    static constexpr quint64 kNotFound = quint64(std::numeric_limits<qint64>::max());
    static constexpr double kItemWidth = 26;
    static constexpr float kItemMargin = 0.01f;

    explicit QXEffectParametersPresetsViewController(QWidget* parent = nullptr);
    ~QXEffectParametersPresetsViewController() override;

    std::shared_ptr<QXIPEffect> effect() const { return m_effect; }
    void setEffect(const std::shared_ptr<QXIPEffect>& effect);

    QXSCollectionStripView* collectionView() const { return m_collectionView.data(); }
    quint64 currentIndex() const { return m_currentIndex; }
    // Six colours, by preset index; a preset past the sixth wraps round.
    static const QList<QColor>& cellColors();
    static QColor cellColorForIndex(quint64 index);
    QXEffectParametersPresetCellController* cellAtIndex(quint64 index) const;

    void loadViewIfNeeded();
    void configCollectionView();
    void effectDidReset(const QXNotification& notification);
    void effectParameterDidChange(const QXNotification& notification);
    void validateCellsSelection();
    // The swatch's selection callback: applies preset `index` unless it is in force.
    void presetSelected(quint64 index);

    QSizeF preferredContentSize() const { return { 0, 30 }; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void observeEffect();
    void observeParameterChanges();

    std::shared_ptr<QXIPEffect> m_effect;
    QPointer<QXSCollectionStripView> m_collectionView;
    quint64 m_currentIndex = 0;
    QXNotificationObserver m_resetObserver, m_changeObserver;
    bool m_viewLoaded = false;
};
