#pragma once

#include "Frameworks/QXServices/UI/Controls/QXButton.h"

#include <functional>

// The panel's group button, with a small delete badge in its top right corner. The badge shows
// while the pointer is over the button, and only when a delete callback is set; clicking it
// calls the callback with the button's tag.
class QXPresetGroupView : public QXButton {
public:
    explicit QXPresetGroupView(QWidget* parent = nullptr);

    void setDeleteCallback(std::function<void(qint64 tag)> callback) { m_deleteCallback = std::move(callback); }
    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }
    QXButton* deleteButton() const { return m_deleteButton; }

    void deleteGroup();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QXButton* m_deleteButton = nullptr;
    std::function<void(qint64)> m_deleteCallback;
    qint64 m_tag = 0;
};
