/*
 * Lays out the listed files as a scrolling grid whose cells are matched to the model's urls by
 * index. reloadData makes the cell count equal the url count, binds each cell afresh and then
 * places them all, so it has to run after any change to the list. Selection is read from the cells
 * when the user deletes, while a reload restores it from the model's selected urls. Keys go to the
 * delegate as well as to the scroll area.
 */
#include "Classes/Batch/UI/Images/QXBatchPreviewCollectionViewConrtoller.h"

#include "Classes/Batch/QXBatchPreviewModel.h"
#include "Classes/Batch/QXThumbBatchPreview.h"
#include "Classes/Batch/UI/Images/QXZevraneBatchPreviewCell.h"
#include "Frameworks/QXServices/QXColorAdditions.h"
#include "Frameworks/QXServices/UI/Common/QXAbstractScroller.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>

QXBatchPreviewCollectionViewConrtoller::QXBatchPreviewCollectionViewConrtoller(
    std::shared_ptr<QXBatchPreviewModel> model, std::shared_ptr<QXThumbBatchPreview> thumbs, QWidget* parent)
    : QScrollArea(parent), m_model(std::move(model)), m_thumbs(std::move(thumbs)), m_canvas(new QWidget)
{
    setObjectName(QStringLiteral("QXBatchPreviewCollectionViewConrtoller"));
    setFrameShape(QFrame::NoFrame);
    setWidget(m_canvas);
    // layoutCells sizes the canvas itself, from the number of rows.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    configureCollection();
    QPointer<QXBatchPreviewCollectionViewConrtoller> self(this);
    // The callback goes through whileAlive with a QPointer, so it is tied to this widget's
    // lifetime.
    m_selectionObserver = QXNotificationObserver(QXBatchPreviewModel::QXBatchCellSelected, nullptr,
        whileAlive(self, [](auto* self, const QXNotification& note) { self->cellSelected(note); }));
}

void QXBatchPreviewCollectionViewConrtoller::configureCollection()
{
    const QXAbstractScroller scroller {5, qxColorWithHEXString(QStringLiteral("#484848")), 4, 4};
    scroller.install(verticalScrollBar(), QMargins(0, 0, 10, 0));
}

void QXBatchPreviewCollectionViewConrtoller::cellSelected(const QXNotification& note)
{
    const QUrl url = note.userInfo.value(QXBatchPreviewModel::kUrlKey).toUrl();
    const qsizetype index = m_model->URLs().indexOf(url);
    // A url that is not listed gives index -1, for which value() returns null, so the notification
    // is ignored.
    if (auto* cell = m_cells.value(index))
        cell->setSelected(note.userInfo.value(QXBatchPreviewModel::kSelectedKey).toBool(), false);
}

int QXBatchPreviewCollectionViewConrtoller::numberOfCellsInCollectionView() const
{
    return int(m_model->URLs().size());
}

QSize QXBatchPreviewCollectionViewConrtoller::sizeForCellInCollectionView()
{
    return { QXZevraneBatchPreviewCell::kWidth, QXZevraneBatchPreviewCell::kHeight };
}

void QXBatchPreviewCollectionViewConrtoller::reloadData()
{
    const QList<QUrl> urls = m_model->URLs();
    // Cells are reused, and only the surplus at the end is deleted. Going from 5 files to 3 drops
    // the last two cells; the first three are then bound again, since the files at their indexes
    // may have changed.
    while (m_cells.size() > urls.size())
        delete m_cells.takeLast();
    while (m_cells.size() < urls.size()) {
        auto* cell = new QXZevraneBatchPreviewCell(m_canvas);
        cell->setDeleteCallback([this](QXZevraneBatchPreviewCell* c) { cellDeleteRequested(c); });
        cell->setClickCallback([this](QXZevraneBatchPreviewCell* c, Qt::KeyboardModifiers m) { cellClicked(c, m); });
        m_cells.append(cell);
    }
    for (qsizetype i = 0; i < urls.size(); ++i)
        collectionViewCellForItemAtIndex(i);
    layoutCells();
}

void QXBatchPreviewCollectionViewConrtoller::collectionViewCellForItemAtIndex(qsizetype index)
{
    const QUrl url = m_model->URLs().value(index);
    QXZevraneBatchPreviewCell* cell = m_cells.at(index);
    cell->prepareForReuse();
    cell->setImageURL(url);
    // The image is asked for even when there is none yet, and the result is used only if
    // hasImageForURL then says so.
    const QImage image = m_thumbs->imageForURL(url);
    if (m_thumbs->hasImageForURL(url))
        cell->setImage(image);
    else
        cell->showSpinner();
    cell->setSelected(m_model->selectedURLs().contains(url), false);
    cell->show();
}

void QXBatchPreviewCollectionViewConrtoller::layoutCells()
{
    const QSize cellSize = sizeForCellInCollectionView(), spacing = spacingBetweenCells();
    const QMargins insets = insetsForCollectionView();
    const int available = viewport()->width() - insets.left() - insets.right();
    // One gap is added to the width because n cells need only n - 1 gaps. A viewport 600 wide
    // leaves 568 inside the insets, and (568 + 4) / 138 gives 4 columns. The lower bound of 1
    // keeps a narrow viewport from giving zero, by which the loop below divides.
    const int columns = std::max(1, (available + spacing.width()) / (cellSize.width() + spacing.width()));
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        const int column = int(i % columns), row = int(i / columns);
        m_cells.at(i)->move(insets.left() + column * (cellSize.width() + spacing.width()),
                            insets.top() + row * (cellSize.height() + spacing.height()));
    }
    // Rounds up: 9 cells in 4 columns make (9 + 3) / 4 = 3 rows, and so a height of 30 + 270 + 8 =
    // 308. The canvas is never lower than the viewport.
    const int rows = m_cells.isEmpty() ? 0 : int((m_cells.size() + columns - 1) / columns);
    const int height = insets.top() + insets.bottom() + rows * cellSize.height() + std::max(0, rows - 1) * spacing.height();
    m_canvas->resize(viewport()->width(), std::max(height, viewport()->height()));
}

void QXBatchPreviewCollectionViewConrtoller::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The number of columns follows the viewport width, so every resize places the cells again.
    layoutCells();
}

void QXBatchPreviewCollectionViewConrtoller::scrollTop()
{
    verticalScrollBar()->setValue(0);
}

QList<qint64> QXBatchPreviewCollectionViewConrtoller::selectedIndexes() const
{
    QList<qint64> indexes;
    // Walks the cells in order, so the indexes come out ascending.
    for (qsizetype i = 0; i < m_cells.size(); ++i)
        if (m_cells.at(i)->isSelected())
            indexes << i;
    return indexes;
}

void QXBatchPreviewCollectionViewConrtoller::cellClicked(QXZevraneBatchPreviewCell* cell, Qt::KeyboardModifiers modifiers)
{
    setFocus();
    QXZevraneBatchPreviewCell::selectByClick(m_cells, cell, modifiers);
}

void QXBatchPreviewCollectionViewConrtoller::cellDeleteRequested(QXZevraneBatchPreviewCell* cell)
{
    const QList<QUrl> urls = m_model->URLs();
    const qsizetype index = urls.indexOf(cell->imageURL());
    const QList<qint64> selected = selectedIndexes();
    // Deleting a selected cell deletes the whole selection; deleting an unselected one removes
    // that file alone and leaves the others. With cells 1, 2 and 4 selected, a delete on 2 removes
    // three files, and a delete on 3 removes one.
    if (index >= 0 && selected.contains(index)) {
        QList<QUrl> chosen;
        for (qint64 i : selected)
            chosen << urls.value(i);
        deleteUrls(chosen);
    } else {
        deleteUrls({cell->imageURL()});
    }
}

void QXBatchPreviewCollectionViewConrtoller::deleteUrls(const QList<QUrl>& urls)
{
    m_thumbs->removeURLs(urls);
    m_model->removeURLs(urls);
    // Comes last because the cells are bound from both the thumbnails and the model.
    reloadData();
}

void QXBatchPreviewCollectionViewConrtoller::keyPressEvent(QKeyEvent* event)
{
    if (m_delegate)
        m_delegate->previewCollectionKeyDownEvent(*this, event);
    // Runs whether or not there is a delegate, so the scrolling keys keep working.
    QScrollArea::keyPressEvent(event);
}
