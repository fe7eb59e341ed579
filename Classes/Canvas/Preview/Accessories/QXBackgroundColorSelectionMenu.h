#pragma once

#include "Classes/Canvas/Preview/Accessories/QXColorSelectionMenuDelegate.h"

#include <QObject>
#include <QPointer>

#include <limits>
#include <memory>

class QInputEvent;
class QMenu;
class QWidget;
class QXASuperMenu;

// A menu of the canvas background colours: type 0 is the plain context menu (a "BACKGROUND"
// title, then one ticked row per colour), type 1 the application-style popover menu. Each
// deletes itself once it has closed.
class QXColorSelectionMenu : public QObject {
public:
    static constexpr qint64 kSavedIndex = std::numeric_limits<qint64>::max();

    QXColorSelectionMenuDelegate* selectionDelegate() const { return m_delegate; }
    void setSelectionDelegate(QXColorSelectionMenuDelegate* delegate) { m_delegate = delegate; }
    QObject* asObject() { return this; }

    // Ticks the colour at `index` (kSavedIndex: the saved one) and unticks the others.
    virtual void selectItemWithIndex(qint64 index) = 0;
    // The row at `position` was chosen: tick it, tell the delegate, save the index.
    virtual void selectBackground(int position) = 0;
    // Nothing unless `sender` is a view.
    virtual void show(QWidget* sender, QInputEvent* event) = 0;
    // The colour index the row at `position` stands for.
    virtual qint64 colorIndexForPosition(int position) const = 0;
    // Rows and which one is ticked (the title row included in the plain menu).
    virtual int rowCount() const = 0;
    virtual bool isRowChecked(int position) const = 0;
    // The widget on screen while the menu shows, or nothing.
    virtual QWidget* shownWidget() const = 0;
    void notifySelectionOfItem(const QXColorSelectionMenuItem& item, qint64 index);

protected:
    void choose(int position);

private:
    QXColorSelectionMenuDelegate* m_delegate = nullptr;
};

class QXBackgroundColorSelectionMenu {
public:
    static inline const QString kTitleKey = QStringLiteral("BACKGROUND");
    static constexpr int kSwatchSide = 20;
    // Nothing for a type other than 0 or 1.
    static QXColorSelectionMenu* menuWithType(int type, QXColorSelectionMenuDelegate* delegate = nullptr);
};
