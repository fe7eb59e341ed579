#pragma once

#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderController.h"

// The filter row header of the HDR edition: no mask thumbnail, no menu, a plain name, 39
// points high, with reset and enable buttons shown while the pointer is over an enabled filter
// (a disabled filter always shows its enable button). Nothing in this application makes it.
class QXVtrAdjustListHeaderController : public QXAdjustListHeaderController {
public:
    static constexpr double kVtrHeight = 39;
    static inline const QString kClassName = QStringLiteral("QXVtrAdjustListHeaderController");
    static inline const QString kArrowDownImage = QStringLiteral("arrowDown");
    static inline const QString kArrowRightImage = QStringLiteral("arrowRight");

    explicit QXVtrAdjustListHeaderController(QWidget* parent = nullptr);

    double preferredHeight() const override { return kVtrHeight; }
    void handleChangesWith(QXAbstractModel* model) override;

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QString expandImageName() const { return m_expanded ? kArrowDownImage : kArrowRightImage; }
    QXAbstractButton* resetButton() const { return m_resetButton; }
    bool isFirstFilter() const;
    bool isLastFilter() const;
    void validateMouseOverButtonsWithStatus(bool mouseOver);
    void btnEnablePressed();
    void resetAction();
    // The row has no menu and no click recognisers.
    void setMenuShown(bool) { }
    void showMenu() { }
    void setupGestureRecognizers() { }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<QXIPLayer> filterLayer() const;
    bool sendMark(qint64 mark) const;

    bool m_expanded = false;
    QXAbstractButton* m_resetButton;
};
