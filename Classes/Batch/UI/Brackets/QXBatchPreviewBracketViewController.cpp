/*
 * Shows a batch's brackets as a vertical scroll of rows, each holding a grid of thumbnails and a
 * title. The widget keeps its own copy of the bracket list beside the model's, and row position
 * doubles as bracket index, so the two must stay in step. Deletions and drags come back from the
 * rows and grids, are passed to the model, repeated on the copy, and end in a full rebuild of the
 * rows. The constructor only loads the list; rows appear once reloadData() runs, directly or
 * through setBrackets().
 */
#include "Classes/Batch/UI/Brackets/QXBatchPreviewBracketViewController.h"

#include "Classes/Batch/QXBatchPreviewModel.h"
#include "Classes/Batch/QXThumbBatchPreview.h"
#include "Classes/Batch/UI/Images/QXZevraneBatchPreviewCell.h"
#include "Frameworks/QXServices/QXColorAdditions.h"
#include "Frameworks/QXServices/UI/Common/QXAbstractScroller.h"

#include <QFileInfo>
#include <QScrollBar>
#include <QVBoxLayout>

QXBatchPreviewBracketViewController::QXBatchPreviewBracketViewController(std::shared_ptr<QXBatchPreviewModel> model,
                                                                         std::shared_ptr<QXThumbBatchPreview> thumbs,
                                                                         QWidget* parent)
    : QScrollArea(parent), m_model(std::move(model)), m_thumbs(std::move(thumbs)), m_canvas(new QWidget),
      m_layout(new QVBoxLayout(m_canvas))
{
    // The canvas already has its layout here, which QScrollArea requires before setWidget(); that
    // call also hands it ownership of the canvas.
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setWidget(m_canvas);
    setWidgetResizable(true);
    const QXAbstractScroller scroller {5, qxColorWithHEXString(QStringLiteral("#1E242A")), 4, 4};
    scroller.install(verticalScrollBar(), QMargins(0, 0, 10, 0));
    m_brackets = m_model ? m_model->brackets() : QList<QList<QUrl>>();
}

int QXBatchPreviewBracketViewController::heightOfRowForCount(int images)
{
    // Division rounded up: if a line held 4 cells, 4 images would give 3 / 4 + 1 = 1 line and 5
    // would give 4 / 4 + 1 = 2. An empty bracket counts as one image, so its row keeps the height
    // of one line.
    const int lines = (std::max(images, 1) - 1) / kCellsInRow + 1;
    return kBottomInset + kCellHeight * lines + kSpacing * (lines - 1) + kRowExtra;
}

void QXBatchPreviewBracketViewController::setBrackets(const QList<QList<QUrl>>& brackets)
{
    m_brackets = brackets;
    reloadData();
}

void QXBatchPreviewBracketViewController::reloadData()
{
    // Dropped along with the old rows, so that a later delete gathers selections from the current
    // grids only.
    m_collectionViews.clear();
    // The rows asking for this may still be running their button, or the drag of one of their
    // thumbnails (its nested loop would run a deferred delete): they are hidden now and freed
    // at the next reload.
    qDeleteAll(m_retiredRows);
    m_retiredRows = m_rows;
    for (QXVantrelBracketCellView* row : std::as_const(m_retiredRows))
        row->hide();
    m_rows.clear();
    // Deleting a layout item leaves its widget alive, so the retired rows survive this loop; it
    // also removes the stretch added by the previous reload.
    while (QLayoutItem* item = m_layout->takeAt(0))
        delete item;
    for (qsizetype r = 0; r < m_brackets.size(); ++r) {
        QXVantrelBracketCellView* row = makeRow(r);
        m_layout->addWidget(row);
        m_rows.append(row);
    }
    m_layout->addStretch();
}

QXVantrelBracketCellView* QXBatchPreviewBracketViewController::makeRow(qsizetype index)
{
    const QList<QUrl>& bracket = m_brackets.at(index);
    auto* row = new QXVantrelBracketCellView(m_canvas);
    QXVantrelBatchCollectionView* grid = row->bracketCollectionView();
    grid->setDataSource(this);
    grid->setDelegate(this);
    grid->setItems(bracket);
    grid->setDeleteCallback([this](const QList<QUrl>& urls, bool withSelection) {
        // A copy, because the selection of every current row may be added to it, without
        // duplicates.
        QList<QUrl> doomed = urls;
        if (withSelection) {
            for (const QXVantrelBatchCollectionView* other : std::as_const(m_collectionViews))
                for (const QUrl& url : other->selectedUrls())
                    if (!doomed.contains(url))
                        doomed.append(url);
        }
        deleteUrls(doomed);
    });
    row->setDelegate(this);
    row->setTitle(bracket.isEmpty() ? QString() : QFileInfo(bracket.first().toLocalFile()).fileName());
    row->setBracketDeleteBlock([this](const QList<QUrl>& urls) { deleteUrls(urls); });
    // Only the top row offers a new bracket above itself; elsewhere the same place is reached with
    // "below" on the preceding row.
    row->setShowViewCreateBracketAbove(index == 0);
    row->setFixedHeight(heightOfRowForCount(int(bracket.size())));
    m_collectionViews.append(grid);
    return row;
}

QXZevraneBatchPreviewCell* QXBatchPreviewBracketViewController::collectionViewViewForItem(QXVantrelBatchCollectionView&,
                                                                                          const QUrl& item)
{
    auto* cell = new QXZevraneBatchPreviewCell;
    cell->clearImage();
    if (m_thumbs && m_thumbs->hasImageForURL(item))
        cell->setImage(m_thumbs->imageForURL(item));
    else {
        // The result is not used: this branch shows the spinner whatever the call returns.
        if (m_thumbs)
            m_thumbs->imageForURL(item);
        cell->showSpinner();
    }
    cell->setImageURL(item);
    // Bracket thumbnails move between brackets by drag.
    cell->setDraggable(true);
    cell->setSelected(m_model && m_model->selectedURLs().contains(item), false);
    return cell;
}

void QXBatchPreviewBracketViewController::scrollTop()
{
    verticalScrollBar()->setValue(0);
}

void QXBatchPreviewBracketViewController::deleteUrls(const QList<QUrl>& urls)
{
    if (m_thumbs)
        m_thumbs->removeURLs(urls);
    if (m_model)
        m_model->removeURLs(urls);
    for (QList<QUrl>& bracket : m_brackets)
        bracket.removeIf([&](const QUrl& url) { return urls.contains(url); });
    // Brackets left without files disappear, which shifts the indexes of those after them; the
    // rebuild brings the rows back in line.
    m_brackets.removeIf([](const QList<QUrl>& bracket) { return bracket.isEmpty(); });
    reloadData();
}

void QXBatchPreviewBracketViewController::itemAtURLDidMoveToCell(const QUrl& url, QXVantrelBracketCellView* cell,
                                                                 quint64 dragType)
{
    // A cell that is no longer a current row gives index -1, which moveURL() turns away.
    moveURL(url, m_rows.indexOf(cell), dragType);
}

void QXBatchPreviewBracketViewController::itemAtPathDidMoveToCell(const QString& path, QXVantrelBracketCellView* cell,
                                                                  quint64 dragType)
{
    if (!m_model)
        return;
    for (const QUrl& url : m_model->URLs()) {
        if (url.path() == path) {
            moveURL(url, m_rows.indexOf(cell), dragType);
            return;
        }
    }
}

void QXBatchPreviewBracketViewController::moveURL(const QUrl& url, qint64 bracket, quint64 dragType)
{
    // Recorded before the checks, so rejected moves are kept here too.
    m_lastMove = {url, bracket, dragType};
    if (dragType > 2 || bracket < 0 || bracket >= m_brackets.size())
        return;
    if (m_model) {
        if (dragType == 0)
            m_model->moveURL(url, bracket);
        else if (dragType == 1)
            m_model->createBracketAbove(bracket, url);
        else
            m_model->createBracketBelow(bracket, url);
    }
    // The shown brackets take the edit: the file leaves its bracket for the target.
    for (QList<QUrl>& other : m_brackets)
        other.removeAll(url);
    // Emptied brackets are still in the list, so the index stays valid. With [[a], [b]], dragging
    // a below bracket 0 gives [[], [b]], then [[], [a], [b]], and finally [[a], [b]]. Type 0
    // within the same bracket moves the file to its end.
    if (dragType == 0)
        m_brackets[bracket].append(url);
    else
        m_brackets.insert(dragType == 1 ? bracket : bracket + 1, {url});
    m_brackets.removeIf([](const QList<QUrl>& b) { return b.isEmpty(); });
    reloadData();
}
