/*
 * Lays out bracket thumbnails in a grid that fits the view without scrolling. reload() pulls the
 * URL list and exposure values from the delegate, matches the number of cells to the list, fills
 * the cells and places them. layoutCells() calls updateCellsParams() for the sizes before
 * positioning, also on each resize. A delete request goes through removeURL() to the delegate, and
 * the grid keeps its list until reload() runs again.
 */
#include "Classes/HDR/Sheet/QXHDRPreviewController.h"

#include "Classes/HDR/Sheet/QXHDRPreviewItem.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"

#include <QPalette>
#include <QResizeEvent>

#include <cmath>

namespace {
// The label strip under each thumbnail and the margin the fitting keeps.
constexpr double kLabelStrip = 23;
constexpr double kMargin = 20;
constexpr double kMaxThumbnailSide = 600;
} // namespace

QXHDRPreviewController::QXHDRPreviewController(QWidget* parent)
    : QXViewController(parent)
{
    viewDidLoad();
}

void QXHDRPreviewController::viewDidLoad()
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(18, 22, 27));
    setPalette(palette);
}

void QXHDRPreviewController::showEvent(QShowEvent* event)
{
    QXViewController::showEvent(event);
    // Only the first show loads the list: exchange returns the old flag and sets it in one step.
    // The constructor cannot load, as no delegate is set yet.
    if (!std::exchange(m_appeared, true))
        reload();
}

void QXHDRPreviewController::reload()
{
    m_urls = m_delegate ? m_delegate->urlsForHDRPreviewController(this) : QList<QUrl>();
    m_isRaw = !m_urls.isEmpty() && QXImageUtils::isRawImage(m_urls.first().toLocalFile());
    // Cells are reused in order, so a cell that now shows another bracket drops a late thumbnail.
    while (m_cells.size() > size_t(m_urls.size())) {
        delete m_cells.back();
        m_cells.pop_back();
    }
    while (m_cells.size() < size_t(m_urls.size())) {
        auto* cell = new QXHDRPreviewItem(this);
        cell->show();
        m_cells.push_back(cell);
    }
    for (qsizetype i = 0; i < m_urls.size(); ++i) {
        QXHDRPreviewItem* cell = m_cells[size_t(i)];
        cell->setCanRemoved(m_urls.size() > 1);
        // The side limit must be set before the URL, because setUrl() starts the thumbnail request
        // with it.
        cell->setMaxSide(kMaxThumbnailSide);
        cell->setUrl(m_urls[i]);
        cell->setEvNum(evForURL(m_urls[i]));
        QPointer<QXHDRPreviewController> self(this);
        cell->setDeleteHandler(whileAlive(self, [](auto* self, const QUrl& url) { self->removeURL(url); }));
        // When one image is left, the pointer may still be over its cell, with the delete button
        // showing and no leave event to hide it.
        if (!cell->canRemoved())
            cell->mouseExited();
    }
    layoutCells();
}

void QXHDRPreviewController::removeURL(const QUrl& url)
{
    if (m_delegate)
        m_delegate->hdrPreviewController(this, url);
}

std::optional<double> QXHDRPreviewController::evForURL(const QUrl& url) const
{
    return m_delegate ? m_delegate->evForURL(url) : std::nullopt;
}

void QXHDRPreviewController::updateCellsParams()
{
    updateCellsParams(QSizeF(size()));
}

void QXHDRPreviewController::updateCellsParams(const QSizeF& visibleSize)
{
    const qint64 n = m_urls.size();
    if (n == 0)
        return;
    const double m = kItemHorizontalMargin, s = kVerticalSpacing;
    const QSizeF first = QXImageUtils::sizeForImageWithPath(m_urls.first().toLocalFile());
    m_imageSize = first.width() > 0 && first.height() > 0 ? first : QSizeF(100, 100);
    const double W = visibleSize.width(), H = visibleSize.height();
    // Tries column counts upward and keeps the first whose rows fit. Three 100x100 images in an
    // 800x600 view need a height of 2421 with one column and 826 with two; with three, k is
    // min(2.56, 5.57), the total is 279 and the cells become 256x279.
    for (qint64 c = 1; c <= n; ++c) {
        const qint64 r = (n + c - 1) / c;
        const double g = double(c - 1) * m, v = double(r - 1) * s;
        double k = (W - g - kMargin) / (m_imageSize.width() * double(c));
        // A single row is also limited by height, which keeps total at or below H - 20, so the
        // last pass, c == n, fits and the loop ends with a result.
        if (r == 1)
            k = std::min(k, (H - v - kLabelStrip * double(r) - kMargin) / (m_imageSize.height() * double(r)));
        // Single precision, as the layout has always measured it.
        const float total = std::floor((float(m_imageSize.height()) * float(k) + float(kLabelStrip)) * float(r) + float(v));
        if (H >= double(total)) {
            m_numberOfRows = r;
            m_cellsInARow = c;
            m_cellWidth = m_imageSize.width() * k;
            m_cellHeight = m_imageSize.height() * k + kLabelStrip;
            const double vertical = (H - double(r) * m_cellHeight - v) / 2;
            // The item margin is taken off here and added back in layoutCells(): with three
            // columns in the example above, (800 - 768 - 12) / 2 - 6 = 4, so the first cell starts
            // at x = 10.
            const double horizontal = (W - double(c) * m_cellWidth - g) / 2 - m;
            m_cellInsets = QSizeF(horizontal, vertical);
            return;
        }
    }
}

void QXHDRPreviewController::layoutCells()
{
    updateCellsParams();
    if (m_cellsInARow <= 0)
        return;
    // The grid's side insets carry its item margin on each side.
    const double left = m_cellInsets.width() + kItemHorizontalMargin, top = m_cellInsets.height();
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const qint64 row = qint64(i) / m_cellsInARow, column = qint64(i) % m_cellsInARow;
        const double x = left + double(column) * (m_cellWidth + kItemHorizontalMargin);
        const double y = top + double(row) * (m_cellHeight + kVerticalSpacing);
        m_cells[i]->setGeometry(QRectF(x, y, m_cellWidth, m_cellHeight).toRect());
    }
}

void QXHDRPreviewController::resizeEvent(QResizeEvent* event)
{
    QXViewController::resizeEvent(event);
    layoutCells();
}
