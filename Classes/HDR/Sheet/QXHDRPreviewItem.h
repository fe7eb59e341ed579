#pragma once

#include "Frameworks/QXServices/UI/Controls/QXButton.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

// One bracket's cell: its thumbnail, its EV label, a spinner until both are known, and
// a delete button on hover while the grid may lose an image.
class QXHDRPreviewItem : public QWidget {
public:
    explicit QXHDRPreviewItem(QWidget* parent = nullptr);

    QUrl url() const { return m_url; }
    // A new URL reloads the thumbnail; a late one for an earlier URL is dropped.
    void setUrl(const QUrl& url);
    std::optional<double> evNum() const { return m_evNum; }
    void setEvNum(std::optional<double> ev);
    bool canRemoved() const { return m_canRemoved; }
    void setCanRemoved(bool can) { m_canRemoved = can; }
    double maxSide() const { return m_maxSide; }
    void setMaxSide(double side) { m_maxSide = side; }
    void setDeleteHandler(std::function<void(const QUrl&)> handler) { m_deleteHandler = std::move(handler); }

    void validateUI();
    void validateDeleteButton();
    void validateEVLabel();
    void validateAnimation();
    void reloadImageView();
    void mouseEntered();
    void mouseExited();
    void deleteButtonPressed();

    // "EV +1.0", "EV 0.0", "EV -2.0" (single precision, "+" only above 0).
    static QString evText(double ev);

    QLabel* imagePreview() const { return m_imagePreview; }
    QLabel* evValueLabel() const { return m_evValueLabel; }
    QProgressBar* spinner() const { return m_spinner; }
    // Made on first use; in the cell only while the pointer is over it.
    QXButton* deleteButton();
    bool deleteButtonShown() const { return m_deleteButton && m_deleteButton->parentWidget() == this && m_deleteButton->isVisible(); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QUrl m_url;
    std::optional<double> m_evNum;
    bool m_canRemoved = false;
    double m_maxSide = 600;
    std::function<void(const QUrl&)> m_deleteHandler;
    QLabel* m_imagePreview;
    QLabel* m_evValueLabel;
    QProgressBar* m_spinner;
    QPointer<QXButton> m_deleteButton;
    QImage m_image;
};
