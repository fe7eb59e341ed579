#pragma once

#include <QLineEdit>

#include <functional>

// A field that commits on Return or when it loses focus, and restores the
// text it had on Escape. `finishEditing` ends editing from code.
class QXEditableTextField : public QLineEdit {
public:
    explicit QXEditableTextField(QWidget* parent = nullptr);

    void setDidEndEditingBlock(std::function<void(const QString&)> block) { m_didEnd = std::move(block); }
    void finishEditing();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void commit();

    std::function<void(const QString&)> m_didEnd;
    QString m_textAtStart;
    bool m_editing = false;
};
