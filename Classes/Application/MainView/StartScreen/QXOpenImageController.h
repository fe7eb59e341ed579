#pragma once

#include "Classes/Service/Services/QXOpenImageControllerProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class QXMainModelProtocol;

// The start screen: open images, the sample images, batch processing, four links,
// the version and copyright lines, and image files dropped anywhere on it.
class QXOpenImageController : public QXViewController, public QXOpenImageControllerProtocol {
public:
    // Keys of the links in the external properties.
    static inline const QString kQXLoadImageAppProduct = QStringLiteral("QXLoadImageAppProduct");
    static inline const QString kQXLoadImageWhatsNew = QStringLiteral("QXLoadImageWhatsNew");
    static inline const QString kQXLoadImageUserGuide = QStringLiteral("QXLoadImageUserGuide");
    static inline const QString kQXLoadImageMorePresets = QStringLiteral("QXLoadImageMorePresets");
    static inline const QString kBackgroundColorKey = QStringLiteral("QXOpenImageControllerBackgroundColorKey");
    // The extension of the HDR edition's preset packs, never opened by a drop here.
    static inline const QString kVtrPackExtension = QStringLiteral("qxvtrpack");
    enum DragOperation : quint64 { DragOperationNone = 0, DragOperationCopy = 1 };

    QXOpenImageController();
    ~QXOpenImageController() override;

    QWidget* contentView() override { return this; }
    using QXViewController::setMainModel;
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    void configureController() override;

    // Actions of the three buttons.
    void loadDocument();
    void loadSampleImages();
    void showBatchProcessing();

    // The drop area's questions: copy when the last file's extension is a declared document type.
    quint64 openDragViewValidateURLs(QWidget* view, const QList<QUrl>& urls) const;
    void openDragViewDidReceiveURLs(QWidget* view, const QList<QUrl>& urls);

    // Every entry of the sample folder, in the order the file system lists them.
    static QStringList sampleImagePaths();
    // Hands files to the application delegate, as a drop or the sample button does.
    static void openFiles(const QStringList& paths);

    QXButton* openButton() const { return m_openButton; }
    QXButton* batchProcessingButton() const { return m_batchProcessingButton; }
    QXButton* loadSampleImagesButton() const { return m_loadSampleImagesButton; }
    QLabel* versionLabel() const { return m_versionLabel; }
    QLabel* copyrightLabel() const { return m_copyrightLabel; }
    QString hyperlinkOf(const QXButton* button) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setupAnalytics();
    QXButton* makeLinkButton(const QString& caption);

    std::weak_ptr<QXMainModelProtocol> m_model;
    QPointer<QXButton> m_openButton, m_batchProcessingButton, m_loadSampleImagesButton;
    QPointer<QXButton> m_appProductButton, m_appNewsButton, m_appGuideButton, m_appPresetsButton;
    QPointer<QLabel> m_versionLabel, m_copyrightLabel;
};
