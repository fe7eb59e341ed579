#pragma once

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QXOperationQueue;

// Asks for a name and an e-mail address over a window and subscribes them to the
// mailing that sends a free preset pack. The launch and "if needed" hooks do
// nothing for now; showEmailCollectorInWindow shows it.
class QXEmailCollectorWindow : public QWidget {
public:
    static inline const QString kQXEmailCollectorAppRunCount = QStringLiteral("kQXEmailCollectorAppRunCount");
    static inline const QString kQXEmailCollectorRemoteValidationKey = QStringLiteral("kQXEmailCollectorRemoteValidationKey");
    static inline const QString kPresetPack = QStringLiteral("monochrome-preset-pack");

    // Covers the window until it is closed.
    static QXEmailCollectorWindow* showEmailCollectorInWindow(QWidget* window);
    // The alert for an error code, as a sheet on the window.
    static QMessageBox* showAlertForEmailCollectorErrorCode(qint64 code, QWidget* window);
    // Answers whether the collector may be shown: at once when known, else once the
    // service answered, on the check's own queue; a request made while the check runs
    // replaces the earlier one, which is never answered.
    static void remoteEmailCollectorShowValidation(std::function<void(bool canShow)> block);
    static QXOperationQueue& remoteValidationQueue();
    static qint64 emailCollectorAppRunCount();
    static void setEmailCollectorAppRunCount(qint64 count);
    static void handleApplicationLaunch() { }
    static void showIfNeededInWindow(QWidget*) { }
    // Forgets the cached permission (tests).
    static void resetRemoteValidationForTesting();

    void getPresetsButtonDidClick() { getPresets(); }
    void getPresets();
    bool validateName();
    bool validateEmail();
    void showProgress();
    void stopProgress();
    void showSuccessView();
    void fixTextFieldsLayout();
    void close();

    QWidget* emailCollectorView() const { return m_emailCollectorView; }
    QWidget* successView() const { return m_successView; }
    QLineEdit* nameTextField() const { return m_nameTextField; }
    QLineEdit* emailTextField() const { return m_emailTextField; }
    QWidget* progressView() const { return m_progressView; }
    QPushButton* getPresetsButton() const { return m_getPresetsButton; }
    // The alert the last failed check or subscription showed.
    QMessageBox* lastAlert() const { return m_lastAlert.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit QXEmailCollectorWindow(QWidget* window);
    void showAlert(qint64 code);

    QPointer<QWidget> m_emailCollectorView;
    QPointer<QWidget> m_successView;
    QPointer<QLineEdit> m_nameTextField;
    QPointer<QLineEdit> m_emailTextField;
    QPointer<QWidget> m_progressView;
    QPointer<QProgressBar> m_progressIndicator;
    QPointer<QPushButton> m_getPresetsButton;
    QPointer<QMessageBox> m_lastAlert;
};
