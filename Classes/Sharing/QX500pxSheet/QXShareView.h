#pragma once

#include "Classes/Sharing/QX500pxSheet/QXView.h"

#include <QPlainTextEdit>

#include <functional>

class QLabel;
class QLineEdit;
class QXAbstractButton;
class QXPopUpButton;

// A description field where Tab moves to the name field instead of typing a tab,
// and a paste that begins with a tab is refused the same way.
class QXShareDescriptionTextView : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    std::function<void()> onTab;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool focusNextPrevChild(bool) override { return false; }
};

// Name, description, category and privacy of the photo, and the signed-in e-mail.
class QXShareView : public QXView {
public:
    explicit QXShareView(QWidget* parent = nullptr);

    QString getName() const;
    QString getDescription() const;
    qint64 getCategory() const;
    qint64 getPrivacy() const;
    void setEmail(const QString& email);

    void setCloseCallback(std::function<void()> callback) { m_closeCallback = std::move(callback); }
    void logOutButton();

    QLineEdit* nameTextField() const { return m_nameTextField; }
    QXShareDescriptionTextView* descriptionTextField() const { return m_descriptionTextField; }
    QXPopUpButton* categoryPopUpButton() const { return m_categoryPopUpButton; }
    QXPopUpButton* privatecyPopUpButton() const { return m_privatecyPopUpButton; }
    QLabel* emailTextField() const { return m_emailTextField; }
    QLabel* descriptionLable() const { return m_descriptionLable; }

private:
    QLineEdit* m_nameTextField;
    QXShareDescriptionTextView* m_descriptionTextField;
    QXPopUpButton* m_categoryPopUpButton;
    QXPopUpButton* m_privatecyPopUpButton;
    QLabel* m_emailTextField;
    QLabel* m_descriptionLable;
    QXAbstractButton* m_logOutButton;
    std::function<void()> m_closeCallback;
};
