#include "Classes/HDR/Info/QXVtrInfoViewController.h"

#include "Classes/Commands/QXVtrMainModelProtocol.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "QXCore/ImageProcessing/HDR/QXHDRImageProcessorProtocol.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/ImageIO/QXExifInfo.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <cmath>

QXVtrInfoViewController::QXVtrInfoViewController()
{
    setObjectName(QStringLiteral("QXVtrInfoViewController"));
    auto* row = qobject_cast<QHBoxLayout*>(infoView()->layout());
    m_evLabel = new QLabel(infoView());
    m_imageCountSeparator = new QWidget(infoView());
    m_imageCountSeparator->setFixedSize(1, 14);
    m_imageCountSeparator->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 60);"));
    m_imagesCountLabel = new QLabel(infoView());
    m_imagesCountLabel->setFixedWidth(0);
    // The range and the count ride beside the EXIF fields in a narrow side panel: a size smaller,
    // so the whole range fits rather than being cut at the panel's edge.
    for (QLabel* label : { m_evLabel.data(), m_imagesCountLabel.data() }) {
        QFont font = label->font();
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * 0.85);
        else if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, int(font.pixelSize() * 0.85)));
        label->setFont(font);
    }
    // Before the closing stretch: after the EXIF fields.
    const int end = row ? row->count() - 1 : 0;
    if (row) {
        row->insertWidget(end, m_evLabel);
        row->insertWidget(end + 1, m_imageCountSeparator);
        row->insertWidget(end + 2, m_imagesCountLabel);
    }
    m_evLabel->hide();
    m_imageCountSeparator->hide();
}

void QXVtrInfoViewController::updateWithImageInfo(const std::optional<QXExifInfo>& info)
{
    std::optional<QList<double>> values;
    const auto model = documentModel();
    if (const auto processor = model ? model->imageProcessor() : nullptr)
        if (auto* hdr = dynamic_cast<QXHDRImageProcessorProtocol*>(processor.get()))
            values = hdr->hdrEVValues();
    const bool exifLoaded = info && !(info->isoSpeed() < 0 && info->fNumber() < 0 && info->focaleLen() < 0);
    setupEVTextFieldForHDRValues(values);
    setupImagesCountWithEXIFLoadFlag(exifLoaded);
    QXInfoViewController::updateWithImageInfo(info);
}

void QXVtrInfoViewController::setupEVTextFieldForHDRValues(const std::optional<QList<double>>& values)
{
    QList<float> evs;
    if (values)
        for (double value : *values)
            evs.append(float(value));
    const float lo = evs.isEmpty() ? 0.f : *std::min_element(evs.begin(), evs.end());
    const float hi = evs.isEmpty() ? 0.f : *std::max_element(evs.begin(), evs.end());
    if (std::isinf(lo) || std::isinf(hi)) {
        m_evLabel->setText(QString::asprintf(kUnboundedRangeFormat.toLatin1().constData(), double(lo), double(hi)));
        return;
    }
    float sum = 0;
    for (float ev : evs)
        sum += ev;
    const float average = evs.isEmpty() ? 0.f : sum / float(evs.size());
    // Values within one tenth of each other read the same: no range worth showing.
    const auto tenths = [](float value) { return qint64(std::trunc(value * 10)); };
    const bool collapsed
        = evs.size() < 2 || (tenths(lo) == tenths(hi) && tenths(hi) == tenths(average));
    if (collapsed) {
        m_evLeadingConstraint = -m_evLabel->width();
        m_evLabel->hide();
        return;
    }
    m_evLabel->setText(
        QString::asprintf(kRangeFormat.toLatin1().constData(), double(lo), double(average), double(hi)));
    m_evLeadingConstraint = 0;
    m_evLabel->show();
}

void QXVtrInfoViewController::setupImagesCountWithEXIFLoadFlag(bool exifLoaded)
{
    const auto model = documentModel();
    // A merge's own document knows its brackets; a project reopened from a merge carries them
    // as the document's merged brackets.
    qsizetype count = 0;
    if (auto* bracket = dynamic_cast<QXVtrMainModelProtocol*>(model.get()))
        count = bracket->bracketURLs().size();
    else if (auto* document = dynamic_cast<QXDocument*>(model.get()))
        count = document->mergedBracketPaths().size();
    const bool shown = exifLoaded && count > 1;
    m_imagesCountLabel->setText(shown ? kImagesCountFormat.arg(count) : QString());
    m_imageCountWidthConstraint = shown ? kImagesCountWidth : 0;
    // The width the layout keeps for the count, widened where the font needs more for its text.
    m_imagesCountLabel->setFixedWidth(shown ? std::max(m_imageCountWidthConstraint,
                                                       m_imagesCountLabel->fontMetrics().horizontalAdvance(m_imagesCountLabel->text()) + 2)
                                            : 0);
    m_imageCountSeparator->setVisible(shown);
}
