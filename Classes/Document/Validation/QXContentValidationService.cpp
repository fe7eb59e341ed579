/*
 * Checks whether image files can be opened by reading their size, and gathers the failures into
 * one report. The one-argument check records each rejected file and restarts a single-shot timer;
 * when that runs out, contentIsInvalidHandler shows an alert for one file or a list window for
 * several, then empties the record.
 */
#include "QXContentValidationService.h"

#include "Classes/Document/Validation/QXFileOpenResultsWindow.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"

#include <QApplication>
#include <QFileInfo>

QXContentValidationService::QXContentValidationService()
{
    m_reportTimer.setSingleShot(true);
    m_reportTimer.setInterval(kReportDelayMs);
    QObject::connect(&m_reportTimer, &QTimer::timeout, this, [this] { contentIsInvalidHandler(); });
}

QXContentValidationService::~QXContentValidationService() = default;

// Both sides must reach the minimum, and a side exactly equal to it passes.
bool QXContentValidationService::isValidImageSize(const QSizeF& size)
{
    return size.width() >= kMinimumImageSide && size.height() >= kMinimumImageSide;
}

// Reports nothing to the user and accepts a null reason. A side of zero or less means no size
// could be read, and is tested first so that 0 x 500 is called unreadable, not too small.
bool QXContentValidationService::isContentValidAtURL(const QUrl& url, Reason* reason)
{
    const QSizeF size = QXImageUtils::sizeForImageWithPath(url.toLocalFile());
    Reason answer = Valid;
    if (size.width() <= 0 || size.height() <= 0)
        answer = Unreadable;
    else if (!isValidImageSize(size))
        answer = TooSmall;
    if (reason)
        *reason = answer;
    return answer == Valid;
}

bool QXContentValidationService::isContentValidAtURL(const QUrl& url)
{
    Reason reason = Valid;
    if (isContentValidAtURL(url, &reason))
        return true;
    m_invalidContentDescs.append(QVariantMap {
        { QXContentValidationDescNameKey, QFileInfo(url.toLocalFile()).fileName() },
        { QXContentValidationDescResultKey, quint64(reason) },
    });
    // Starting a running timer restarts it, so files rejected in quick succession share one
    // report, shown after the last of them has been followed by a full quiet delay.
    m_reportTimer.start();
    return false;
}

void QXContentValidationService::contentIsInvalidHandler()
{
    // Stopping the timer keeps a direct call from being followed by a second, timed one.
    m_reportTimer.stop();
    if (m_invalidContentDescs.isEmpty())
        return;
    if (m_invalidContentDescs.size() == 1) {
        const QVariantMap desc = m_invalidContentDescs.first().toMap();
        QString message;
        QString informative;
        // The reason was stored as a number, so it is compared as one; anything other than
        // unreadable gets the too-small text.
        if (desc.value(QXContentValidationDescResultKey).toULongLong() == Unreadable) {
            message = QXSLocalization::localizedStringForKey(QStringLiteral("The file \"%1\" could not be opened."))
                          .arg(desc.value(QXContentValidationDescNameKey).toString());
            informative = QXSLocalization::localizedStringForKey(
                QStringLiteral("It may be damaged or use a file format that %1 doesn\u2019t recognize."))
                              .arg(QXServiceUtils::applicationName());
        } else {
            message = KRCommon::messageTextForAlertType(KRCommon::kImageTooSmallAlert).value_or(QString());
            informative = KRCommon::informativeTextForAlertType(KRCommon::kImageTooSmallAlert).value_or(QString());
        }
        QXAlert::beginSheetModalForWindow(nullptr, message, informative,
            { QXSLocalization::localizedStringForKey(QStringLiteral("OK")) });
    } else {
        QStringList names;
        for (const QVariant& desc : std::as_const(m_invalidContentDescs))
            names.append(desc.toMap().value(QXContentValidationDescNameKey).toString());
        // Several failures are listed by name only, without their reasons. The window deletes
        // itself on closing.
        auto* window = new QXFileOpenResultsWindow(names);
        window->setAttribute(Qt::WA_DeleteOnClose);
        m_resultsWindow = window;
        window->runModal();
    }
    m_invalidContentDescs.clear();
}
