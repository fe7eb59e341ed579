#pragma once

#include "Frameworks/QXServices/UI/Common/QXASuperMenuItem.h"

#include <QPointer>
#include <QWidget>

class QXWorkspaceMenuItem;
class QXWorkspaceMenuItemView;

class QXWorkspaceMenuItemDelegate {
public:
    virtual ~QXWorkspaceMenuItemDelegate() = default;
    virtual void workspaceMenuItem(QXWorkspaceMenuItem& item, const QString& identifier) = 0;
};

// A stored workspace in the workspace menu: its (shortened) name, the user image and a delete
// button shown while the pointer is over the row.
class QXWorkspaceMenuItem : public QXASuperMenuItem {
public:
    static constexpr int kMaxShownLength = 22;
    static constexpr int kShortenedLength = 21;
    static inline const QString kShortenedFormat = QStringLiteral("%1...");

    QXWorkspaceMenuItem(const QString& title, Action action);
    QXWorkspaceMenuItem(const QString& title, const QPixmap& image, Action action);

    // 22 characters or more: the first 21 and "...".
    static QString shownTitle(const QString& title);
    QString label() const { return shownTitle(title()); }

    QXWorkspaceMenuItemDelegate* delegate() const { return m_delegate; }
    void setDelegate(QXWorkspaceMenuItemDelegate* delegate) { m_delegate = delegate; }

    QWidget* createView(QWidget* parent) override;
    QXWorkspaceMenuItemView* itemView() const { return m_view.data(); }

    void itemEntered(bool entered);
    void deleteAction();
    // The row was clicked: chosen as a standard row is.
    void choose();

private:
    QXWorkspaceMenuItemDelegate* m_delegate = nullptr;
    QPointer<QXWorkspaceMenuItemView> m_view;
};

// The row's own view.
class QXWorkspaceMenuItemView : public QWidget {
public:
    QXWorkspaceMenuItemView(QXWorkspaceMenuItem& item, QWidget* parent);
    QWidget* deleteButton() const { return m_deleteButton; }
    bool isHighlighted() const { return m_highlighted; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QXWorkspaceMenuItem& m_item;
    QWidget* m_deleteButton = nullptr;
    bool m_highlighted = false;
};
