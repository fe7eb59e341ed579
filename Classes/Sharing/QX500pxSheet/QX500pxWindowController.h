#pragma once

#include "Classes/Sharing/QX500pxSheet/QXButtonView.h"
#include "Platform/QXNotificationObserver.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QVariantMap>

class QLabel;

// The 500px sheet on a document window: the login view until signed in, then the
// share view; the button bar signs in, uploads or cancels. One sheet at a time:
// a new one replaces the current one.
class QX500pxWindowController : public QDialog, public QXButtonViewDelegate {
public:
    static inline const QString kEndSheetWindowNotification = QStringLiteral("endSheetWindow");
    // The user-info key of the EXIF dictionary written into the uploaded JPEG.
    static inline const QString kCGImagePropertyExifDictionary = QStringLiteral("{Exif}");
    static constexpr int kShowDelayMs = 1000;

    static void show500pxInWindow(QWidget* window, const QString& apiKey, const QString& apiSecret,
                                  const QString& imageName, const QImage& imageToUpload,
                                  const QVariantMap& userInfo);
    static QX500pxWindowController* current();
    static QWidget* currentParentWindow();

    ~QX500pxWindowController() override;

    QWidget* mainView() const { return m_mainView; }
    QWidget* buttonView() const { return m_buttonView; }
    // The button bar's bottom spacing: 24 signed in, 45 signed out.
    int bottomSpacing() const { return m_bottomSpacing; }
    QLabel* statusLabel() const { return m_statusLabel; }

    void update();
    void reloadMainView();
    void close500px();
    void qxButtonView(QXButtonView* view, qint64 type) override;

private:
    explicit QX500pxWindowController(QWidget* parent);
    void signIn(QXButtonView* view);
    void upload();
    void setBusy(bool busy);
    void reloadButtonView();

    QWidget* m_mainView;
    QWidget* m_buttonView;
    QLabel* m_statusLabel;
    int m_bottomSpacing = 45;
    QImage m_image;
    QVariantMap m_userInfo;
    QXNotificationObserver m_endSheetObserver;
};
