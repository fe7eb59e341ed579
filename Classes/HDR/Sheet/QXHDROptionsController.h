#pragma once

#include "Classes/HDR/Sheet/QXHDRProtocols.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Frameworks/QXServices/UI/Common/QXASuperPopoverController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "QXCore/ImageProcessing/HDR/QXHDRSettings.h"

#include <QPointer>

#include <memory>

class QXHDRMergeSettingsController;

// The merge sheet's option strip: alignment for a bracket set, tone mapping for a single
// image, and the Options button with the settings popover. Choices go straight into the
// settings object that travels with the Create command.
class QXHDROptionsController : public QXViewController, public QXHDRUrlsByEvsProtocol {
public:
    static QXHDROptionsController* hdrOptionsControllerWithURLs(const QList<QUrl>& urls);

    void viewDidLoad();
    // Made on first use from the stored settings: amount 1, the middle bracket as reference.
    std::shared_ptr<QXHDRSettings> hdrSettingsModel();
    void setHdrSettingsModel(const std::shared_ptr<QXHDRSettings>& settings);
    void setDelegate(QXHDRUrlsByEvsProtocol* delegate) { m_delegate = delegate; }

    QList<QUrl> urls() const { return m_urls; }
    // A different list re-centres the reference and drops the popover's content.
    void setUrls(const QList<QUrl>& urls);
    void updateUI();
    void validateAlignment();
    void validateOptionButton() { }

    void onAlignmentButton(QXButton* sender);
    void onToneMappingButton(QXButton* sender);
    void onOptionButton(QXButton* sender);

    QXHDRMergeSettingsController* hdrSettingsController();
    bool hasSettingsController() const;
    QXASuperPopoverController* popoverController() const { return m_popoverController; }
    std::optional<double> evForURL(const QUrl& url) override;

    QXButton* optionsButton() const { return m_optionsButton; }
    QXButton* alignmentButton() const { return m_alignmentButton; }
    QXButton* toneMappingButton() const { return m_toneMappingButton; }

    // The middle bracket, the lower one of an even count.
    static qint64 middleIndex(qsizetype count) { return qint64(std::max<qsizetype>(0, count - 1) / 2); }

private:
    QXHDROptionsController();

    std::shared_ptr<QXHDRSettings> m_hdrSettingsModel;
    QXHDRUrlsByEvsProtocol* m_delegate = nullptr;
    QList<QUrl> m_urls;
    QXButton* m_optionsButton;
    QXButton* m_alignmentButton;
    QXButton* m_toneMappingButton;
    QPointer<QXASuperPopoverController> m_popoverController;
    QPointer<QXHDRMergeSettingsController> m_hdrSettingsController;
};
