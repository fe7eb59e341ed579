#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <QTreeWidget>

// The list of files that could not be opened: one header row, expanded, with the
// names under it in the order they failed. Nothing can be selected.
class QXFileOpenResultsWindow : public QDialog {
public:
    static inline const QString kWindowTitle = QStringLiteral("File Open Results");

    explicit QXFileOpenResultsWindow(const QStringList& contentNames, QWidget* parent = nullptr);

    static QString fileOpenResultsListHeaderName();
    const QStringList& contentNames() const { return m_contentNames; }
    QTreeWidget* outlineView() const { return m_outlineView.data(); }

    // Shows the window as the application's modal window, without blocking the caller.
    void runModal();
    void closeWindow();

private:
    QStringList m_contentNames;
    QPointer<QTreeWidget> m_outlineView;
};
