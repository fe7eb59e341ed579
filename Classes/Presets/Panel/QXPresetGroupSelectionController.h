#pragma once

#include "Classes/Presets/Panel/QXPresetGroupCell.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "QXCore/Services/Presets/QXPresetGroupModelObservingProtocol.h"

#include <QList>

#include <functional>
#include <memory>

class QGridLayout;
class QScrollArea;
class QXPresetGroup;

// The group chooser: a grid of five entries a row — the shipped groups, the user's packs
// (newest first), then all presets, favourites, user presets and the page with more presets.
// It reports the chosen entry as one index and remembers it in the user defaults.
class QXPresetGroupSelectionController : public QXViewController, public QXPresetGroupCellProtocol,
                                         public QXPresetGroupModelObservingProtocol {
public:
    static inline const QString kSelectedIndexKey = QStringLiteral("QXPresetGroupSelectedIndexKey");
    static constexpr int kColumns = 5;
    static constexpr int kRowHeight = 123;
    static constexpr int kMinimumHeight = 143;
    static constexpr int kPreferredWidth = 760;
    static constexpr int kPreferredHeight = 326;

    using Groups = QList<std::shared_ptr<QXPresetGroup>>;
    using IndexCallback = std::function<void(qint64)>;

    explicit QXPresetGroupSelectionController(IndexCallback selectionCallback = {}, QWidget* parent = nullptr);
    ~QXPresetGroupSelectionController() override;
    static QXPresetGroupSelectionController* presetGroupSelectionControllerWithCallback(IndexCallback callback)
    {
        return new QXPresetGroupSelectionController(std::move(callback));
    }

    QSize preferredContentSize() const { return { kPreferredWidth, kPreferredHeight }; }
    QSize sizeHint() const override;
    // The grid's height for a window that leaves `maxHeight`.
    void configureWithMaxHeight(double maxHeight);
    int collectionHeight() const { return m_collectionHeight; }

    Groups groups() const { return m_groups; }
    void setGroups(const Groups& groups);
    Groups groupsWithoutCustom() const { return m_groupsWithoutCustom; }
    Groups bundleGroups() const { return m_bundleGroups; }
    Groups userGroups() const { return m_userGroups; }
    // Rereads the store's groups and rebuilds the grid.
    void reloadData();
    void validateSelection();
    void selectGroup(const QString& identifier);
    qint64 selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(qint64 index);
    qint64 presetPackGroupCount() const;
    qint64 indexForGroupIdentifier(const QString& identifier) const;
    qint64 cellIndexForGroupIdentifier(const QString& identifier) const;

    void setSelectionCallback(IndexCallback callback) { m_selectionCallback = std::move(callback); }
    void setDeleteCallback(IndexCallback callback) { m_deleteCallback = std::move(callback); }
    void setContentUpdatedCallback(std::function<void()> callback) { m_contentUpdatedCallback = std::move(callback); }
    void onClose();

    // The entries in grid order.
    QList<QXPresetGroupCell*> cells() const { return m_cells; }

    void selectGroupCell(QXPresetGroupCell* cell) override;
    void removeGroupCell(QXPresetGroupCell* cell) override;
    void didChangePresetGroupContents(QXPresetGroup* group) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildContent();

    Groups m_groups, m_groupsWithoutCustom, m_bundleGroups, m_userGroups;
    qint64 m_selectedIndex = 0;
    IndexCallback m_selectionCallback, m_deleteCallback;
    std::function<void()> m_contentUpdatedCallback;
    QScrollArea* m_collectionView = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QList<QXPresetGroupCell*> m_cells;
    int m_collectionHeight = kMinimumHeight;
};
