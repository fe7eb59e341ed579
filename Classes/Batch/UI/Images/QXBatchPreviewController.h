/*
 * Declares a page widget that ties a batch model, its thumbnail object and a thumbnail collection
 * to buttons, check boxes and a progress bar. The page implements the delegate interfaces of both
 * the model and the collection, so model changes, invalid files, the end of loading and key
 * presses in the collection come back to it. Its owner is reached through callbacks: the
 * completion handler takes the shared model, the close handler takes nothing. Model and thumbnail
 * object sit in shared pointers, so a copy can outlive the page.
 */
#pragma once

#include "Classes/Batch/QXBatchPreviewModel.h"
#include "Classes/Batch/UI/Images/QXBatchPreviewCollectionViewConrtoller.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include <QCheckBox>
// Forward declarations are enough for types used here through plain or shared pointers. QCheckBox
// is included in full because turning the QPointer below into a QCheckBox* inline needs the
// complete class.
class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QXThumbBatchPreview;

// The first page of the batch window: choose or drop images and folders, see them as
// thumbnails, select and delete some, go on to the options.
class QXBatchPreviewController : public QWidget, public QXBatchPreviewModelDelegate,
                                 public QXBatchPreviewCollectionDelegate {
public:
    static inline const QString kIncludeSubfoldersKey = QStringLiteral("QXBatchPreviewIncludeSubfolders");
    static inline const QString kLastOpenedDirectoryKey = QStringLiteral("LastOpenedDirectoryPreview");
    // QString::arg() does not recognise %@ as a place marker, so the name has to be put in another
    // way, such as replace().
    static inline const QString kInvalidFileText = QStringLiteral("The file \"%@\" could not be opened.");
    static inline const QString kInvalidFileInformativeText
        = QStringLiteral("It may be damaged or use a file format that program doesn’t recognize.");

    explicit QXBatchPreviewController(QWidget* parent = nullptr);
    ~QXBatchPreviewController() override;

    std::shared_ptr<QXBatchPreviewModel> model() const { return m_model; }
    std::shared_ptr<QXThumbBatchPreview> batchThumb() const { return m_thumbs; }
    QXBatchPreviewCollectionViewConrtoller* singleCollectionController() const { return m_collection; }
    void setCompletionHandler(std::function<void(const std::shared_ptr<QXBatchPreviewModel>&)> handler)
    {
        // Replaces the handler set before; there is one slot, not a list of listeners.
        m_completionHandler = std::move(handler);
    }
    void setCloseBatchHandler(std::function<void()> handler) { m_closeBatchHandler = std::move(handler); }
    // The handler goes straight into the model and is not kept here, so m_model must already exist
    // when this is called.
    void setUnsupportedRawHandler(QXBatchPreviewModel::RawHandler handler) { m_model->setUnsupportedRawHandler(std::move(handler)); }

    // The open panel (non-native, with the "Include subfolders" check box), as a sheet.
    QFileDialog* loadImagesButtonPressed();
    void processButtonPressed();
    void closeBatch();
    void includeSubfoldersChange(bool include);
    void clearAndClose();
    void cancelGeneratingThumbs();
    void cancelProcessingAndClearPhotos();
    void reloadData();
    // What the panel or a drop gives.
    void addURLs(const QList<QUrl>& urls);
    bool validateDrop(const QList<QUrl>& urls) const;
    void adjustUI();

    QPushButton* loadButton() const { return m_loadButton; }
    QPushButton* addMoreImagesButton() const { return m_addMoreButton; }
    QPushButton* processButton() const { return m_processButton; }
    QCheckBox* includeSubfoldersCheckBox() const { return m_includeSubfolders; }
    QCheckBox* includeSubfoldersAccessoryCheckBox() const { return m_accessoryCheckBox; }
    QWidget* dragPreviewView() const { return m_dragPreview; }
    QLabel* processingLabel() const { return m_processingLabel; }
    QProgressBar* spinner() const { return m_spinner; }

    // QXBatchPreviewModelDelegate
    void batchPreviewModelDidChange(QXBatchPreviewModel&) override;
    void batchPreviewModelFoundInvalidFile(QXBatchPreviewModel&, const QString& path) override;
    void batchPreviewModelDidFinishLoadURLs(QXBatchPreviewModel&) override;
    // QXBatchPreviewCollectionDelegate
    void previewCollectionKeyDownEvent(QXBatchPreviewCollectionViewConrtoller&, QKeyEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Qt delivers dropEvent() once the drag has been accepted on its way in, so the two overrides
    // work as a pair.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showInvalidFileAlertForPath(const QString& path);
    void updateCheckboxesIncludeSubfolders(bool include);
    bool escapeClosed(QKeyEvent* event);

    std::shared_ptr<QXBatchPreviewModel> m_model;
    std::shared_ptr<QXThumbBatchPreview> m_thumbs;
    QXBatchPreviewCollectionViewConrtoller* m_collection;
    // Empty until a handler is set. Calling an empty std::function throws std::bad_function_call,
    // so test it first.
    std::function<void(const std::shared_ptr<QXBatchPreviewModel>&)> m_completionHandler;
    std::function<void()> m_closeBatchHandler;
    QPushButton* m_loadButton;
    QPushButton* m_addMoreButton;
    QPushButton* m_processButton;
    QCheckBox* m_includeSubfolders;
    // Becomes null by itself when the check box is destroyed, so
    // includeSubfoldersAccessoryCheckBox() may return null.
    QPointer<QCheckBox> m_accessoryCheckBox;
    QWidget* m_dragPreview;
    QLabel* m_processingLabel;
    QProgressBar* m_spinner;
};
