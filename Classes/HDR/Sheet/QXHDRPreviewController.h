#pragma once

#include "Classes/HDR/Sheet/QXHDRProtocols.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <QList>
#include <QSizeF>
#include <QUrl>

#include <vector>

class QXHDRPreviewItem;

// The grid of bracket thumbnails, one cell per image in the sheet's order, laid out with
// the fewest columns whose rows fit the view, so nothing scrolls.
class QXHDRPreviewController : public QXViewController {
public:
    static constexpr double kItemHorizontalMargin = 6;
    static constexpr double kVerticalSpacing = 6;

    explicit QXHDRPreviewController(QWidget* parent = nullptr);

    void setDelegate(QXHDRPreviewControllerDelegate* delegate) { m_delegate = delegate; }
    QXHDRPreviewControllerDelegate* delegate() const { return m_delegate; }

    void viewDidLoad();
    // Takes the list from the delegate and rebuilds the cells.
    void reload();
    void removeURL(const QUrl& url);
    std::optional<double> evForURL(const QUrl& url) const;

    // The fitting: rows, columns, cell size and insets for the view's size.
    void updateCellsParams();
    // The fitting for a given visible size (no grid content insets).
    void updateCellsParams(const QSizeF& visibleSize);

    QList<QUrl> urls() const { return m_urls; }
    bool isRaw() const { return m_isRaw; }
    qint64 numberOfRows() const { return m_numberOfRows; }
    qint64 cellsInARow() const { return m_cellsInARow; }
    double cellWidth() const { return m_cellWidth; }
    double cellHeight() const { return m_cellHeight; }
    QSizeF imageSize() const { return m_imageSize; }
    QSizeF cellInsets() const { return m_cellInsets; }
    const std::vector<QXHDRPreviewItem*>& cells() const { return m_cells; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layoutCells();

    QXHDRPreviewControllerDelegate* m_delegate = nullptr;
    QList<QUrl> m_urls;
    bool m_isRaw = false;
    bool m_appeared = false;
    qint64 m_numberOfRows = 0;
    qint64 m_cellsInARow = 0;
    double m_cellWidth = 0;
    double m_cellHeight = 0;
    QSizeF m_imageSize { 100, 100 };
    QSizeF m_cellInsets;
    std::vector<QXHDRPreviewItem*> m_cells;
};
