#pragma once

#include <QLineEdit>

// The dark search field: a placeholder given as a localisation key, white
// caret, magnifier drawn inside, and no clear button of its own (its
// controller has one).
class QXSearchField : public QLineEdit {
public:
    explicit QXSearchField(QWidget* parent = nullptr);

    bool localizePlaceholder() const { return m_localize; }
    void setLocalizePlaceholder(bool on);
    QString nonLocalizedPlaceholder() const { return m_placeholder; }
    void setPlaceholderString(const QString& placeholder);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showPlaceholder();

    bool m_localize = true;
    QString m_placeholder;
};
