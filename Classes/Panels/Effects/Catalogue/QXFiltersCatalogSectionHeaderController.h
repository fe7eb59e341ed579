#pragma once

#include "Frameworks/QXServices/UI/Base/QXBundleViewController.h"

#include <QString>

class QLabel;

// A category heading of the "All" list: its name in upper case under a delimiter line; the
// first heading has no line and is shorter by twice the line's spacing.
class QXFiltersCatalogSectionHeaderController : public QXBundleViewController {
public:
    static constexpr int kHeightWithDelimiter = 34;
    static constexpr int kLabelTopToDelimTop = 6;
    static constexpr int kHeightWithoutDelimiter = kHeightWithDelimiter - 2 * kLabelTopToDelimTop;

    QXFiltersCatalogSectionHeaderController(const QString& name, bool delimeterExists, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    bool delimeterExists() const { return m_delimeterExists; }
    QLabel* label() const { return m_label; }
    QWidget* delimView() const { return m_delimView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_name;
    bool m_delimeterExists;
    QLabel* m_label;
    QWidget* m_delimView = nullptr;
};
