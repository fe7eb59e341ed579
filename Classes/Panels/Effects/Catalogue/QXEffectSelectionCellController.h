#pragma once

#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Platform/QXNotificationObserver.h"

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <memory>
#include <vector>

class QLabel;
class QXAbstractButton;
class QXEffectSelectionCellController;
class QXEffectSelectionController;
class QXIPLayer;

class QXEffectSelectionCellControllerDelegate {
public:
    virtual ~QXEffectSelectionCellControllerDelegate() = default;
    virtual void selectCell(QXEffectSelectionCellController* cell, const QString& layerIdentifier) = 0;
};

// One filter of the catalogue: its title, the favourite button and a background that takes
// clicks. The pointer highlights it; a click on the highlighted row adds the filter to the
// active layer, and a drag over the list adds the filter under the pointer on release.
class QXEffectSelectionCellController : public QXViewController {
public:
    static constexpr int kHeight = 28;
    static inline const QString kQXEffectSelectionCellDrag = QStringLiteral("QXEffectSelectionCellDrag");
    static inline const QString kQXEffectSelectionCellDraggedCellMouseUp
        = QStringLiteral("QXEffectSelectionCellDraggedCellMouseUp");
    static inline const QString kQXEffectSelectionCellMouseDidEnterNotification
        = QStringLiteral("QXEffectSelectionCellMouseDidEnterNotification");
    static inline const QString kQXEffectSelectionCellMouseDidEnterTo = QStringLiteral("QXEffectSelectionCellMouseDidEnterTo");
    static inline const QString kEffectSelectionGroupHeaderMouseIsInsideNotification
        = QStringLiteral("EffectSelectionGroupHeaderMouseIsInsideNotification");
    // Where the pointer is, in global coordinates, in the drag notification.
    static inline const QString kPointerKey = QStringLiteral("point");
    static QColor favoriteTextColor() { return QColor::fromRgbF(1.0f, 137.0f / 255.0f, 24.0f / 255.0f); }
    static QColor selectedTextColor() { return QColor(QStringLiteral("#ffffff")); }
    static QColor defaultTextColor() { return QColor(QStringLiteral("#a0a0a0")); }
    static QColor selectedBackgroundColor() { return QColor(QStringLiteral("#3f4043")); }

    explicit QXEffectSelectionCellController(QWidget* parent = nullptr);
    ~QXEffectSelectionCellController() override;

    // The catalogue configures a row before showing it.
    void configure(QObject* mainModel, QXEffectSelectionController* catalogue, const QString& itemName,
                   const QString& layerIdentifier, bool favorite);
    QString itemName() const { return m_itemName; }
    QString layerIdentifier() const { return m_layerIdentifier; }
    QXEffectSelectionController* mainPopoverController() const;
    bool favotireEnabled() const { return m_favotireEnabled; }
    bool isSelect() const { return m_select; }
    bool enabled() const { return m_enabled; }
    bool cellDragged() const { return m_cellDragged; }
    QXAbstractButton* btnFavorite() const { return m_btnFavorite; }
    QLabel* lblItemName() const { return m_lblItemName; }
    QColor titleColor() const { return m_titleColor; }

    void updateEnabledState();
    void setSelect(bool select);
    void selectCell();
    void deselectCell();
    // Highlights the row when `globalPoint` lies inside it.
    void refreshSelection(QPoint globalPoint);
    void mouseEntered(QPoint globalPoint) { refreshSelection(globalPoint); }
    void draggedCellMouseUp();
    void btnFavoritePressed();
    // Adds the filter to the active layer; null when nothing was added (the limit, an
    // identifier the catalogue does not know, no document). The catalogue stays open.
    std::shared_ptr<QXIPLayer> addAdjustmentLayerAndClosePopover(bool close = false);
    QVariantList removeLayerInfoForCurrentIdentifierFromArray(const QVariantList& items) const;
    void setupAttributedString();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void config();
    void observePointerNotifications();
    void mouseDidEnter(const QXNotification& notification);
    void postFromCatalogue(const QString& name, const QVariantMap& info = {});

    QString m_itemName;
    QString m_layerIdentifier;
    QPointer<QObject> m_catalogue;
    QXEffectSelectionController* m_catalogueController = nullptr;
    bool m_favotireEnabled = false;
    bool m_select = false;
    bool m_enabled = true;
    bool m_mouseEntered = false;
    bool m_cellDragged = false;
    bool m_pressed = false;
    QColor m_titleColor;
    QLabel* m_lblItemName;
    QXAbstractButton* m_btnFavorite;
    std::vector<QXNotificationObserver> m_observers;
    std::vector<QXNotificationObserver> m_pointerObservers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
