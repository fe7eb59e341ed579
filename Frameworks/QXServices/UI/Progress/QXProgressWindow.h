#pragma once

#include "Frameworks/QXServices/UI/Controls/QXSView.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

// The overlay panel: a dimmed cover over the whole window with a card in its
// middle holding the title. It is never a window of its own; QXProgress puts
// it over the document window's content.
class QXProgressWindow : public QWidget {
public:
    static inline const QString kDefaultTitle = QStringLiteral("Loading...");

    explicit QXProgressWindow(QWidget* parent = nullptr);

    static QXProgressWindow* progressWindowWithTitle(const QString& title);

    QString progressTitle() const { return m_title; }
    // Stores the localised title and shows it (the default title when empty).
    void setProgressTitle(const QString& title);
    bool showDisabledBackground() const { return m_showDisabledBackground; }
    void setShowDisabledBackground(bool on);
    void adjustPosition();

    QLabel* titleTextField() const { return m_titleLabel; }
    QXSView* backgroundDisablingView() const { return m_disablingView; }
    QWidget* card() const { return m_card; }
    int progressViewTop() const { return m_progressTop; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    virtual void layoutCard();
    void updateProgressTitle();

    QXSView* m_disablingView;
    QWidget* m_card;
    QLabel* m_titleLabel;
    int m_progressTop = 24;

private:
    QString m_title;
    bool m_showDisabledBackground = false;
};
