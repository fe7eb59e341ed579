/*
 * Declares the save panel's accessory view, which holds the option boxes, the size label and the
 * busy bar. Construction fills the boxes from user defaults; viewDidLoad must follow to apply the
 * plugin and Windows rules and start the first estimate. Option changes then start new estimates,
 * and reportedSize stays empty until the current one ends.
 */
#pragma once

#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include <memory>
#include <optional>

class QXDocument;

// The save panel's accessory: the package options as check boxes over their
// user-defaults keys and a live estimate of the package's size.
class QXExportDocumentAccessoryController : public QXViewController {
public:
    explicit QXExportDocumentAccessoryController(const std::shared_ptr<QXDocument>& document, QWidget* parent = nullptr);
    ~QXExportDocumentAccessoryController() override;

    QCheckBox* saveOrigResButton() const { return m_saveOrigResButton.data(); }
    QCheckBox* saveHistoryButton() const { return m_saveHistoryButton.data(); }
    QCheckBox* winCompatibleButton() const { return m_winCompatibleButton.data(); }
    QLabel* documentSizeTextField() const { return m_documentSizeTextField.data(); }
    QProgressBar* progressIndicator() const { return m_progressIndicator.data(); }
    quint64 thumbDataLength() const { return m_thumbDataLength; }

    void viewDidLoad();
    void needSaveOriginalResourcesButtonClick();
    void needSaveHistoryButtonClick();
    void winCompatibleButtonClick();
    void validateSaveOrigResButton();
    void validateDocumentSize();
    void docSizeDidCalculated(quint64 bytes);
    // The last size reported, for tests; nothing while a measurement runs.
    std::optional<quint64> reportedSize() const { return m_reportedSize; }

private:
    // Held weakly: the panel does not own the document, and each use has to lock it and cope with
    // null.
    std::weak_ptr<QXDocument> m_document;
    QPointer<QCheckBox> m_saveOrigResButton;
    QPointer<QCheckBox> m_saveHistoryButton;
    QPointer<QCheckBox> m_winCompatibleButton;
    QPointer<QLabel> m_documentSizeTextField;
    QPointer<QProgressBar> m_progressIndicator;
    // Zero means no thumbnail has been measured yet, which lets the next measurement render one.
    quint64 m_thumbDataLength = 0;
    std::optional<quint64> m_reportedSize;
    // Raised by each new measurement; a callback holding an older number is ignored.
    quint64 m_measureGeneration = 0;
};
