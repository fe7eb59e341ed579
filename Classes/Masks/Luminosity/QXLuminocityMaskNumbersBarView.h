#pragma once

#include "Classes/Masks/Luminosity/QXLuminocityMaskCell.h"

#include <QList>
#include <QWidget>

#include <functional>

// The bar of eleven brightness zones, 0 darkest to 10 brightest, one per colour of the
// histogram's numbers bar. Every zone click is reported through the bar's action.
class QXLuminocityMaskNumbersBarView : public QWidget {
public:
    static constexpr int kZoneButtonWidth = 24;
    static constexpr int kSpacing = 2;

    explicit QXLuminocityMaskNumbersBarView(QWidget* parent = nullptr);

    void positionCells();
    const QList<QXLuminocityMaskCell*>& cells() const { return m_cells; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    void cellPressed();

    void selectAll();
    QList<QXLuminocityMaskCell*> selectedCells() const;
    QList<QXLuminocityMaskCell*> unselectedCells() const;
    QList<qint64> enabledNumbers() const;
    void setEnabledNumbers(const QList<qint64>& numbers);

protected:
    // Presses between the zones go nowhere.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QList<QXLuminocityMaskCell*> m_cells;
    std::function<void()> m_action;
};
