#pragma once

#include <QWidget>

class QLabel;

// A before/after caption: its title (and an optional picture) on a rounded dark plate as wide
// as the title plus 46 points.
class QXSplitCompareLabel : public QWidget {
public:
    static QXSplitCompareLabel* loadFromXibWithTitle(const QString& title, QWidget* parent = nullptr)
    {
        return loadFromXibWithTitle(title, QString(), parent);
    }
    static QXSplitCompareLabel* loadFromXibWithTitle(const QString& title, const QString& imageName, QWidget* parent = nullptr);

    QString title() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit QXSplitCompareLabel(QWidget* parent);
    QLabel* m_text = nullptr;
    QLabel* m_image = nullptr;
};
