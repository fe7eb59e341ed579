#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>

class QPushButton;

// Thanks the photographer and offers a review in the store or feedback. Its hook
// after an export or a share does nothing for now; runWindow shows it.
class QXRateWindow : public QDialog {
public:
    explicit QXRateWindow(QWidget* parent = nullptr);

    // Runs the window modally; true when it ended through closeWindow (every button does).
    static bool runWindow(QWidget* parent = nullptr);
    static void runWindowIfNeeded() { }

    void cancel();
    void review();
    void feedback();
    void closeWindow();

    QLabel* thanksForUsingTextField() const { return m_thanksForUsingTextField; }
    QLabel* imageView() const { return m_imageView; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* reviewButton() const { return m_reviewButton; }
    QPushButton* feedbackButton() const { return m_feedbackButton; }

    // The link under the key of the external properties, when it is an https link.
    static QString storeLink(const QString& key);
    static inline const QString kReviewKey = QStringLiteral("QXAppStoreSendReview");
    static inline const QString kFeedbackKey = QStringLiteral("QXAppStoreSendFeedback");

private:
    QPointer<QLabel> m_thanksForUsingTextField;
    QPointer<QLabel> m_imageView;
    QPushButton* m_cancelButton;
    QPushButton* m_reviewButton;
    QPushButton* m_feedbackButton;
};
