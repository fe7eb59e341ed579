#include "Classes/Batch/UI/Brackets/QXBatchPreviewBracketViewController.h"

#include "Classes/Batch/QXBatchPreviewModel.h"
#include "Classes/Batch/QXThumbBatchPreview.h"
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
    qDeleteAll(m_rows);
    m_rows.clear();
    for (qsizetype r = 0; r < m_brackets.size(); ++r) {
        const QList<QUrl>& bracket = m_brackets.at(r);
        auto* row = new QXVantrelBracketCellView(m_canvas);
        row->setDelegate(this);
        row->setItems(bracket);
        row->setTitle(bracket.isEmpty() ? QString() : QFileInfo(bracket.first().toLocalFile()).fileName());
        row->setBracketDeleteBlock([this](const QList<QUrl>& urls) { deleteUrls(urls); });
        row->setShowViewCreateBracketAbove(r == 0);
        row->setFixedHeight(heightOfRowForCount(int(bracket.size())));
        m_layout->addWidget(row);
        m_rows.append(row);
    }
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
    reloadData();
}

void QXBatchPreviewBracketViewController::itemAtURLDidMoveToCell(const QUrl& url, QXVantrelBracketCellView* cell,
                                                                 quint64 dragType)
{
    moveURL(url, m_rows.indexOf(cell), dragType);
}

void QXBatchPreviewBracketViewController::moveURL(const QUrl& url, qint64 bracket, quint64 dragType)
{
    m_lastMove = {url, bracket, dragType};
    if (!m_model || dragType > 2)
        return;
    if (dragType == 0)
        m_model->moveURL(url, bracket);
    else if (dragType == 1)
        m_model->createBracketAbove(bracket, url);
    else
        m_model->createBracketBelow(bracket, url);
}
