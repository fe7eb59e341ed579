/*
 * Shows an effect's presets as a strip of swatches and keeps one index, m_currentIndex, as the
 * truth about which is marked. Clicks, resets and parameter changes update that index, and the
 * cells are brought into line with it, either when the data source builds them or by a pass over
 * the visible ones. Two observers on the effect drive this, and the one for parameter changes is
 * switched off while a preset is being applied.
 */
#include "Classes/Panels/Effects/Presets/QXEffectParametersPresetsViewController.h"

#include "Classes/Panels/Effects/Presets/QXEffectParametersPresetCellController.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"

#include <QVBoxLayout>

QXEffectParametersPresetsViewController::QXEffectParametersPresetsViewController(QWidget* parent)
    : QXBundleViewController(parent)
{ }

QXEffectParametersPresetsViewController::~QXEffectParametersPresetsViewController() = default;

const QList<QColor>& QXEffectParametersPresetsViewController::cellColors()
{
    static const QList<QColor> colors {
        QColor::fromRgbF(255 / 255.f, 255 / 255.f, 255 / 255.f),
        QColor::fromRgbF(200 / 255.f, 123 / 255.f, 122 / 255.f),
        QColor::fromRgbF(188 / 255.f, 141 / 255.f, 86 / 255.f),
        QColor::fromRgbF(189 / 255.f, 177 / 255.f, 91 / 255.f),
        QColor::fromRgbF(130 / 255.f, 167 / 255.f, 110 / 255.f),
        QColor::fromRgbF(135 / 255.f, 170 / 255.f, 196 / 255.f),
    };
    return colors;
}

QColor QXEffectParametersPresetsViewController::cellColorForIndex(quint64 index)
{
    // The remainder is taken before the narrowing cast, so any index lands in 0..5: index 7 gives
    // 1, the second colour.
    return cellColors()[qsizetype(index % quint64(cellColors().size()))];
}

void QXEffectParametersPresetsViewController::setEffect(const std::shared_ptr<QXIPEffect>& effect)
{
    if (effect == m_effect)
        return;
    m_effect = effect;
    // Before loading, the effect is only stored; loadViewIfNeeded then does the same three steps.
    if (m_viewLoaded) {
        m_currentIndex = 0;
        observeEffect();
        configCollectionView();
    }
}

void QXEffectParametersPresetsViewController::observeEffect()
{
    // Both observers go before the null check, so a replaced or removed effect can't change the
    // marks any more.
    m_resetObserver.reset();
    m_changeObserver.reset();
    if (!m_effect)
        return;
    m_resetObserver = QXNotificationObserver(QXIPEffect::kQXEffectResetParams, m_effect.get(),
        [this](const QXNotification& notification) { effectDidReset(notification); });
    observeParameterChanges();
}

void QXEffectParametersPresetsViewController::observeParameterChanges()
{
    // Kept apart from observeEffect because presetSelected needs to restore this observer alone.
    m_changeObserver.reset();
    if (m_effect)
        m_changeObserver = QXNotificationObserver(QXIPEffect::kQXEffectParameterDidChange, m_effect.get(),
            [this](const QXNotification& notification) { effectParameterDidChange(notification); });
}

void QXEffectParametersPresetsViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    m_viewLoaded = true;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 0, 7, 0);
    m_collectionView = new QXSCollectionStripView(this);
    layout->addWidget(m_collectionView);
    observeEffect();
    // Set before the strip is configured, since the cells compare their index with it as they are
    // built.
    m_currentIndex = 0;
    configCollectionView();
}

void QXEffectParametersPresetsViewController::showEvent(QShowEvent* event)
{
    loadViewIfNeeded();
    QXBundleViewController::showEvent(event);
}

void QXEffectParametersPresetsViewController::configCollectionView()
{
    if (!m_collectionView)
        return;
    m_collectionView->setItemWidth(kItemWidth);
    m_collectionView->setItemMargin(double(kItemMargin));
    // The count is read from m_effect at each call, so the source follows a change of effect and
    // gives 0 without one.
    m_collectionView->setDataSource([this] { return m_effect ? int(m_effect->presets().size()) : 0; },
        [this](QXSCollectionStripView&, int index) -> QWidget* {
            auto* cell = new QXEffectParametersPresetCellController;
            cell->setObjectName(QXEffectParametersPresetCellController::kReuseIdentifier);
            cell->setIndex(quint64(index));
            cell->setBackgroundColor(cellColorForIndex(quint64(index)));
            // A cell built after the current index changed still starts with the right mark.
            cell->setMarked(quint64(index) == m_currentIndex);
            // The cell keeps a weak pointer to the controller, not a bare this, in its callback.
            QPointer<QXEffectParametersPresetsViewController> weak(this);
            cell->setSelectedCallback(
                whileAlive(weak, [](auto* self, quint64 chosen) { self->presetSelected(chosen); }));
            return cell;
        });
    if (m_effect && !m_effect->presets().isEmpty())
        m_collectionView->reloadData();
}

QXEffectParametersPresetCellController* QXEffectParametersPresetsViewController::cellAtIndex(
    quint64 index) const
{
    // kNotFound is far above the int range, so it stops here and gives null instead of being cut
    // down to some valid position.
    if (!m_collectionView || index > quint64(std::numeric_limits<int>::max()))
        return nullptr;
    // The unchecked cast relies on the data source building cells of this class and no other.
    return static_cast<QXEffectParametersPresetCellController*>(m_collectionView->itemAtIndex(int(index)));
}

void QXEffectParametersPresetsViewController::effectDidReset(const QXNotification&)
{
    m_currentIndex = 0;
    validateCellsSelection();
}

void QXEffectParametersPresetsViewController::effectParameterDidChange(const QXNotification&)
{
    // No cell has this index, so the pass below clears every visible mark.
    m_currentIndex = kNotFound;
    validateCellsSelection();
}

void QXEffectParametersPresetsViewController::validateCellsSelection()
{
    if (!m_collectionView)
        return;
    // Only cells that exist now are visited; the data source marks the rest when it builds them.
    for (QWidget* item : m_collectionView->visibleItems())
        if (auto* cell = static_cast<QXEffectParametersPresetCellController*>(item))
            cell->setMarked(cell->index() == m_currentIndex);
}

void QXEffectParametersPresetsViewController::presetSelected(quint64 index)
{
    // Choosing the preset in force again applies nothing, and the mark the cell has just set on
    // itself stays correct.
    if (index == m_currentIndex || !m_effect)
        return;
    const auto presets = m_effect->presets();
    if (index >= quint64(presets.size()))
        return;
    // The preset's own parameter changes must not clear the mark it is about to get.
    m_changeObserver.reset();
    // The clicked cell has already marked itself, so only the old one needs clearing. After a
    // parameter change the index is kNotFound and there is no cell to clear.
    if (auto* cell = cellAtIndex(m_currentIndex))
        cell->setMarked(false);
    // Moved before activation, so code running during activatePreset already sees the new index.
    m_currentIndex = index;
    m_effect->activatePreset(presets[qsizetype(index)]);
    // Without this, later edits to a parameter would leave the preset marked.
    observeParameterChanges();
}
