#pragma once

#include "Classes/Commands/QXVtrMainModelProtocol.h"
#include "Classes/Document/QXZevDocument.h"
#include "QXCore/ImageProcessing/HDR/QXHDRSettings.h"

#include <QList>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

#include "Classes/HDR/Sheet/QXHDRMergeViewController.h"

// The HDR merge's documents. The sheet's host holds no image: it shows the merge sheet in a
// sheet window over the window it was asked from, in mode 200, and takes its two commands. Create makes the result: a
// document whose processor merges the brackets with the chosen settings as it loads
// (`QXDocument::setMergedBrackets`), and which is then edited, saved and exported as any
// opened image.
class QXHDRMergeDocument : public QXZevDocument, public QXVtrMainModelProtocol {
public:
    // Shows the sheet for the files (which passed the bracket checks) as a sheet of `over`, the
    // window the command came from (centred on the screen without one); null for no files.
    static std::shared_ptr<QXHDRMergeDocument> showMergeSheet(const QList<QUrl>& urls, QWidget* over = nullptr);
    // The result of a merge, not yet loaded or shown.
    static std::shared_ptr<QXHDRMergeDocument> resultDocument(const QList<QUrl>& urls,
        const std::shared_ptr<QXHDRSettings>& settings);
    // The files chosen in an open panel, checked, then the sheet; nothing on cancel or a failed check.
    static void runMergeToHDR(QWidget* window);

    // Where a result goes to be shown: the application gives it a window of its own.
    using Presenter = std::function<void(const std::shared_ptr<QXDocument>& document)>;
    static void setDocumentPresenter(Presenter presenter);

    QList<QUrl> bracketURLs() const override { return m_bracketURLs; }
    void setBracketURLs(const QList<QUrl>& urls) { m_bracketURLs = urls; }

    void reactionQXUIIdCreateHDR(const QVariant& object) override;
    void reactionQXUIIdCancelHDR(const QVariant& object) override;

    QXHDRMergeViewController* sheet() const { return m_sheet; }
    QWidget* sheetWindow() const { return m_sheetWindow; }

private:
    // Hides the sheet and closes its window; the host goes with it.
    void closeSheet();

    QList<QUrl> m_bracketURLs;
    QPointer<QXHDRMergeViewController> m_sheet;
    QPointer<QWidget> m_sheetWindow;
};
