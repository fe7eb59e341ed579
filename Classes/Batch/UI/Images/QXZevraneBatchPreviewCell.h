#pragma once

#include "Platform/QXNotificationObserver.h"

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

// One thumbnail of the batch grid: the picture (or a not-available sign), a spinner
// while it is made, selection and a delete button. Draggable cells carry their file
// under "com.quorbeck.vantrelhdr.batchBracketCell".
class QXZevraneBatchPreviewCell : public QWidget {
public:
    static inline const QString kBracketCellDragType = QStringLiteral("com.quorbeck.vantrelhdr.batchBracketCell");
    static constexpr int kWidth = 134;
    static constexpr int kHeight = 90;

    explicit QXZevraneBatchPreviewCell(QWidget* parent = nullptr);

    QUrl imageURL() const { return m_url; }
    void setImageURL(const QUrl& url) { m_url = url; }
    // An image of zero size shows the not-available sign and keeps the picture.
    void setImage(const QImage& image);
    void clearImage();
    void showSpinner();
    void hideSpinner();
    bool isSpinning() const { return m_spinning; }
    bool isShowingNotAvailable() const;
    bool hasPicture() const { return m_hasPicture; }
    bool isSelected() const { return m_selected; }
    // Posts "QXBatchCellSelected" when the state changes and `notify` is set.
    void setSelected(bool selected, bool notify = true);
    void setDeleteCallback(std::function<void(QXZevraneBatchPreviewCell*)> callback) { m_delete = std::move(callback); }
    void setClickCallback(std::function<void(QXZevraneBatchPreviewCell*, Qt::KeyboardModifiers)> callback)
    {
        m_click = std::move(callback);
    }
    // A click on `clicked` among `cells`: it alone is selected, or Ctrl, Shift or Meta toggle it.
    static void selectByClick(const QList<QXZevraneBatchPreviewCell*>& cells, QXZevraneBatchPreviewCell* clicked,
                              Qt::KeyboardModifiers modifiers);
    bool draggable() const { return m_draggable; }
    void setDraggable(bool draggable) { m_draggable = draggable; }
    void prepareForReuse();
    void onRevealInFinder();
    void pressDelete();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // A draggable cell is clicked on release, when no drag began.
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QUrl m_url;
    QImage m_picture;
    bool m_hasPicture = false;
    bool m_selected = false;
    bool m_draggable = false;
    bool m_spinning = false;
    bool m_spinnerWanted = false;
    int m_spinAngle = 0;
    QLabel* m_notAvailable;
    QToolButton* m_deleteButton;
    QPoint m_pressPosition;
    bool m_dragged = false;
    std::function<void(QXZevraneBatchPreviewCell*)> m_delete;
    std::function<void(QXZevraneBatchPreviewCell*, Qt::KeyboardModifiers)> m_click;
    QXNotificationObserver m_thumbObserver;
    int m_spinTimer = 0;
    void timerEvent(QTimerEvent* event) override;
};
