#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QVariantMap>

#include <memory>

class QLabel;
class QLineEdit;
class QXAbstractButton;
class QXApiRequest;

// The SmugMug service: its own sign-in and upload sheet on a window. It signs in
// by xAuth with the same OAuth header as 500px against the endpoints of its
// setting, and uploads the JPEG with the camera values over the same request
// object. The tokens live only as long as the sheet.
class SmugMug : public QDialog {
public:
    static inline const QString kSmugMugAPIHostSettingKey = QStringLiteral("QXSmugMugAPIHost");

    static void smugMugInWindow(QWidget* window, const QImage& imageToLoad, const QString& imageName,
                                const QString& apiKey, const QString& apiSecret, const QVariantMap& userInfo);
    static SmugMug* current();

    QLineEdit* emailField() const { return m_email; }
    QLineEdit* passwordField() const { return m_password; }
    QXAbstractButton* applyButton() const { return m_apply; }
    QLabel* statusLabel() const { return m_status; }
    bool isSignedIn() const { return !m_token.isEmpty(); }

private:
    SmugMug(QWidget* parent, QImage image, QString imageName, QString apiKey, QString apiSecret, QVariantMap userInfo);
    void apply();
    void signIn();
    void upload();
    void showStatus(const QString& text);

    QImage m_image;
    QString m_imageName;
    QString m_apiKey;
    QString m_apiSecret;
    QVariantMap m_userInfo;
    QString m_token;
    QString m_tokenSecret;
    QLineEdit* m_email;
    QLineEdit* m_password;
    QLabel* m_status;
    QXAbstractButton* m_apply;
    std::shared_ptr<QXApiRequest> m_request;
};
