#pragma once

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include "Classes/Document/Validation/QXFileOpenResultsWindow.h"

// The one rule an image must pass before it is edited (readable, at least 50 by 50
// pixels), and a collector that reports the failures of several files together,
// half a second after the last one: one failure as an alert, more in the
// results window. Main thread only.
class QXContentValidationService : public QObject {
public:
    enum Reason : quint64 { Valid = 0, TooSmall = 1, Unreadable = 2 };

    static inline const QString QXContentValidationDescNameKey = QStringLiteral("QXContentValidationDescNameKey");
    static inline const QString QXContentValidationDescResultKey = QStringLiteral("QXContentValidationDescResultKey");
    static constexpr double kMinimumImageSide = 50;
    static constexpr int kReportDelayMs = 500;

    QXContentValidationService();
    ~QXContentValidationService() override;

    static bool isValidImageSize(const QSizeF& size);
    static bool isContentValidAtURL(const QUrl& url, Reason* reason);
    // Checks the file; a failure is recorded and the report scheduled again 0.5 s later.
    bool isContentValidAtURL(const QUrl& url);
    // Shows the report of the recorded failures and forgets them.
    void contentIsInvalidHandler();

    const QVariantList& invalidContentDescs() const { return m_invalidContentDescs; }
    void setInvalidContentDescs(const QVariantList& descs) { m_invalidContentDescs = descs; }
    // The results window of the last report of several failures, while it is open.
    QXFileOpenResultsWindow* resultsWindow() const { return m_resultsWindow.data(); }

private:
    QVariantList m_invalidContentDescs;
    QTimer m_reportTimer;
    QPointer<QXFileOpenResultsWindow> m_resultsWindow;
};
