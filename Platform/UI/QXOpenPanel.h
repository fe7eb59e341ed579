#pragma once

#include <QFileDialog>
#include <QList>
#include <QStringList>
#include <QUrl>

// An Open panel (non-native, for files) that treats document packages, folders whose
// extension is one of the package extensions, as single files the way a desktop that knows
// packages does: choosing one by selecting it and pressing Open, by double-clicking it, by
// Return on it or by typing its path accepts the panel with the package instead of entering
// the folder.
class QXOpenPanel : public QFileDialog {
public:
    QXOpenPanel(QWidget* parent, const QString& title, const QStringList& packageExtensions);

    // The files and packages chosen; valid once the panel was accepted.
    QList<QUrl> chosenUrls() const { return m_chosen; }
    // Whether `path` is a folder with one of the extensions (any letter case); a trailing
    // separator does not matter.
    static bool isPackage(const QString& path, const QStringList& packageExtensions);

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Accepts with what `paths` name when one of them is a package; false (nothing done) otherwise.
    bool acceptWithPackages(const QStringList& paths);
    QString typedPath() const;

    QStringList m_packageExtensions;
    QList<QUrl> m_chosen;
};
