#pragma once

#include <QString>

// Names of what a document posts; the sender is always the document's
// documentObject(). Observers use these rather than the literals.
class QXDocumentNotification {
public:
    static QString didChangeImageProcessor() { return QStringLiteral("QXDocumentNotificationDidChangeImageProcessor"); }
    static QString didChangeImageProcessorWrapper()
    {
        return QStringLiteral("QXDocumentNotificationDidChangeImageProcessorWrapper");
    }
    static QString loadStarted() { return QStringLiteral("QXDocumentNotificationLoadStarted"); }
    static QString loadCancelled() { return QStringLiteral("QXDocumentNotificationLoadCancelled"); }
    static QString loadCompleted() { return QStringLiteral("kQXDocumentDidLoad"); }

    static inline const QString QXMainModelDidChangeHistoryManagerNotification
        = QStringLiteral("QXMainModelDidChangeHistoryManagerNotification");
    static inline const QString kQXProcessedThumbnailDidChange = QStringLiteral("kQXProcessedThumbnailDidChange");
    static inline const QString kQXMainModelOriginalImageNameDidChange
        = QStringLiteral("kQXMainModelOriginalImageNameDidChange");
    // Sender: the app state; user info {"typeName": the type given to setURL}.
    static inline const QString kQXOnboardingAutoCompleteNotification
        = QStringLiteral("kQXOnboardingAutoCompleteNotification");
    static inline const QString kQXTypeNameKey = QStringLiteral("typeName");
    static inline const QString kQXCropResetNotification = QStringLiteral("kQXCropResetNotification");
    static inline const QString kQXResetToInitialMaskNotification = QStringLiteral("kQXResetToInitialMaskNotification");
    static inline const QString kQXCreateHDRNotification = QStringLiteral("kQXCreateHDRNotification");
};
