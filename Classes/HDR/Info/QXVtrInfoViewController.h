#pragma once

#include "Classes/Canvas/Preview/Accessories/QXInfoViewController.h"

#include <QList>
#include <QPointer>

#include <optional>

class QLabel;

// The EXIF strip of a document merged from an exposure bracket: beside ISO, focal length and
// aperture it shows the brackets' exposure range (lowest, average, highest) and how many images
// were merged.
class QXVtrInfoViewController : public QXInfoViewController {
public:
    static inline const QString kRangeFormat = QStringLiteral("EV  %+.1f....%.1f....%+.1f");
    static inline const QString kUnboundedRangeFormat = QStringLiteral("EV  %+.1f....%+.1f");
    static inline const QString kImagesCountFormat = QStringLiteral("%1 img");
    static constexpr int kImagesCountWidth = 30;

    QXVtrInfoViewController();

    void updateWithImageInfo(const std::optional<QXExifInfo>& info) override;
    void setupEVTextFieldForHDRValues(const std::optional<QList<double>>& values);
    void setupImagesCountWithEXIFLoadFlag(bool exifLoaded);

    QLabel* evLabel() const { return m_evLabel; }
    QLabel* imagesCountLabel() const { return m_imagesCountLabel; }
    QWidget* imageCountSeparator() const { return m_imageCountSeparator; }
    // The gap before the range: minus the label's width while the range is folded away.
    int evLeadingConstraint() const { return m_evLeadingConstraint; }
    int imageCountWidthConstraint() const { return m_imageCountWidthConstraint; }

private:
    QPointer<QLabel> m_evLabel, m_imagesCountLabel;
    QPointer<QWidget> m_imageCountSeparator;
    int m_evLeadingConstraint = 0;
    int m_imageCountWidthConstraint = 0;
};
