#pragma once

#include "Classes/HDR/Sheet/QXHDRProtocols.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "QXCore/ImageProcessing/HDR/QXHDRSettings.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

class QGraphicsOpacityEffect;
class QXHDROptionsController;
class QXHDRPreviewController;
class QXMainModelProtocol;

Q_DECLARE_METATYPE(std::shared_ptr<QXHDRSettings>)

// The sheet in which the brackets are reviewed before the merge: previews sorted by
// exposure with their EVs, the merge options, Create and Cancel. Create hands mark 108
// with {"urls", "hdrSettingsModel"} to the document's reaction handler; Cancel mark 109.
class QXHDRMergeViewController : public QXViewController, public QXHDRPreviewControllerDelegate {
public:
    static inline const QString kUrlsKey = QStringLiteral("urls");
    static inline const QString kHdrSettingsModelKey = QStringLiteral("hdrSettingsModel");

    // Starts the EV sort; the sheet stays invisible (opacity 0) until shown.
    QXHDRMergeViewController(const std::shared_ptr<QXMainModelProtocol>& mainModel, const QList<QUrl>& urls,
        QWidget* parent = nullptr);
    ~QXHDRMergeViewController() override;

    void hdrMergeControllerShow();
    // Fades out, takes the view out of its parent, then runs the completion.
    void hdrMergeControllerHideWithCompletion(std::function<void()> completion);

    QList<QUrl> urls() const { return m_urls; }
    void setUrls(const QList<QUrl>& urls);
    std::shared_ptr<QXHDRSettings> hdrSettingsModel();

    std::optional<double> evForURL(const QUrl& url) override;
    QList<QUrl> urlsForHDRPreviewController(QXHDRPreviewController* controller) override;
    void hdrPreviewController(QXHDRPreviewController* controller, const QUrl& removeUrl) override;

    void onReaction(QXButton* button);
    void createHDR();
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

    QXHDRPreviewController* hdrPreviewController();
    QXHDROptionsController* hdrOptionsController();
    QXButton* createButton() const { return m_createButton; }
    QXButton* cancelButton() const { return m_cancelButton; }
    double opacity() const;
    // Whether the EV sort has answered (tests).
    bool isSorted() const { return m_sorted; }

private:
    void configureViews();
    void sortURLsByEvsAndRefresh();
    void fillURLsEVsDicWithDefaultValue();

    std::weak_ptr<QXMainModelProtocol> m_model;
    QList<QUrl> m_urls;
    QHash<QUrl, double> m_urlsEVsDic;
    QPointer<QXHDRPreviewController> m_hdrPreviewController;
    QPointer<QXHDROptionsController> m_hdrOptionsController;
    QLabel* m_headerLabel;
    QXContainer* m_previewCollectionContainer;
    QXContainer* m_settingsContainer;
    QXButton* m_cancelButton;
    QXButton* m_createButton;
    // Only while a fade runs or after the sheet faded out: on a real display, children that
    // change under an opacity effect keep the frame painted mid-fade, dim and stale.
    QPointer<QGraphicsOpacityEffect> m_opacity;
    bool m_sorted = false;
};
