#pragma once

#include <QLabel>
#include <QUrl>
#include <QWidget>

class QXZevraneBatchProcessFailedPathCell;

class QXZevraneBatchProcessFailedPathCellDelegate {
public:
    virtual ~QXZevraneBatchProcessFailedPathCellDelegate() = default;
    virtual void requestAdjustRowHeight(double height, qint64 cellIndex) = 0;
};

// One row of the list of files a run did not process: the path without its leading "/".
class QXZevraneBatchProcessFailedPathCell : public QWidget {
public:
    static constexpr double kDefaultRowHeight = 28;
    explicit QXZevraneBatchProcessFailedPathCell(QWidget* parent = nullptr);

    void setDelegate(QXZevraneBatchProcessFailedPathCellDelegate* delegate) { m_delegate = delegate; }
    void configureForIndex(qint64 index, const QUrl& url);
    // The text's height and the margins.
    double intrinsicHeight() const;
    QString text() const { return m_label->text(); }

private:
    QXZevraneBatchProcessFailedPathCellDelegate* m_delegate = nullptr;
    QLabel* m_label;
};
