#pragma once

#include "Classes/Application/MainView/HeaderTools/QXHistoryPopoverCellController.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Platform/QXNotificationObserver.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <map>
#include <memory>

class QVBoxLayout;
class QXHistoryManagerProtocol;
class QXMainModelProtocol;

// The top bar's history popover: the document's undo steps as rows, newest first; a row jumps to
// its level, the refresh button back to the opened image.
class QXHistoryPopoverController : public QXViewController, public QXHistoryPopoverCellDelegate {
public:
    static constexpr int kRowHeight = 19;
    static constexpr int kWidth = 260;
    static constexpr int kMaximumWidth = 560;
    static constexpr int kScrollerAllowance = 12;
    static constexpr int kMaximumVisibleRows = 16;

    explicit QXHistoryPopoverController(const std::shared_ptr<QXMainModelProtocol>& mainModel);
    ~QXHistoryPopoverController() override;

    qint64 numberOfRows() const;
    // The row's cell, configured for its level; made once per row and reused.
    QXHistoryPopoverCellController* cellForRow(qint64 row);
    void didSelectCellWithLevel(quint64 level) override;
    void btnRefreshPressed();
    void historyManagerDidChangeState();
    // Highlights the row under the pointer; outside the table every row lets go of its highlight.
    void adjustmentLayerCellSelectionHandler();

    QScrollArea* tableView() const { return m_tableView; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QXHistoryPopoverCellController* selectedView() const { return m_selectedView; }
    // The row whose level is the current one.
    qint64 rowOfCurrentLevel() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() const;
    void reloadData();
    void scrollRowToVisible(qint64 row);
    void sendMark(quint64 mark);

    std::weak_ptr<QXMainModelProtocol> m_model;
    QPointer<QScrollArea> m_tableView;
    QPointer<QWidget> m_rows;
    QVBoxLayout* m_rowsLayout = nullptr;
    QPointer<QPushButton> m_refreshButton;
    std::map<qint64, QPointer<QXHistoryPopoverCellController>> m_cellControlers;
    QPointer<QXHistoryPopoverCellController> m_selectedView;
    quint64 m_eventMonitor = 0;
    QXNotificationObserver m_levelObserver, m_savedObserver;
};
