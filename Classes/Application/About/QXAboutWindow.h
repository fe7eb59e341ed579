#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QTextEdit;

// The About window: the application's name and version, the people who made
// it and the copyright. It cannot be dragged; it sits over the main window,
// or runs application-modal when no window is open.
class QXAboutWindow : public QWidget {
public:
    static inline const QString kCopyrightText = QStringLiteral("Copyright © 2018 QuorBeck Software. All rights reserved.");
    static inline const QString kNamesSeparator = QStringLiteral(", ");
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 300;

    // The window as its interface would load it, with the shipped names.
    static QXAboutWindow* overlayWindowFromXib(QWidget* parent = nullptr);
    // The names as shown: sorted without regard to case in the current locale, joined by ", ".
    static QString joinedNames(QStringList names);
    // The names the application ships.
    static QStringList shippedNames();

    explicit QXAboutWindow(const QStringList& names, QWidget* parent = nullptr);

    void configure();
    bool isMovable() const { return false; }
    QTextEdit* namesTextView() const { return m_namesTextView; }
    QLabel* copyrightLable() const { return m_copyrightLabel; }
    const QStringList& names() const { return m_names; }

    // Over `mainWindow` (window-modal), or application-modal without one.
    void showInWindow(QWidget* mainWindow);
    // The About command: over the active document window when there is one.
    static QXAboutWindow* showAbout(QWidget* mainWindow);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QStringList m_names;
    QTextEdit* m_namesTextView;
    QLabel* m_titleLabel;
    QLabel* m_versionLabel;
    QLabel* m_copyrightLabel;
    QPoint m_placed;
    bool m_hasPlace = false;
};
