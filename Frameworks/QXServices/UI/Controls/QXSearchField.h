#pragma once

#include "Frameworks/QXServices/UI/Controls/QXSearchFieldCell.h"

#include <QLineEdit>

// The dark search field: a placeholder given as a localisation key, white
// caret, its cell's search button inside, and no clear button of its own (its
// controller has one). Empty and not edited, it shows the cell's centred look.
class QXSearchField : public QLineEdit {
public:
    explicit QXSearchField(QWidget* parent = nullptr);

    bool localizePlaceholder() const { return m_localize; }
    void setLocalizePlaceholder(bool on);
    QString nonLocalizedPlaceholder() const { return m_placeholder; }
    void setPlaceholderString(const QString& placeholder);
    const QXSearchFieldCell& cell() const { return m_cell; }
    // Where the search button is drawn now.
    QRectF searchButtonRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showPlaceholder();
    bool showsCenteredLook() const;
    void applyLook();

    QXSearchFieldCell m_cell;

    bool m_localize = true;
    QString m_placeholder;
};
