#pragma once

#include "Classes/Service/Models/QXActiveFilterModel.h"
#include "Classes/Service/Models/QXImageOrientationModel.h"
#include "Frameworks/QXServices/UI/Base/QXZevAbstractViewModel.h"

#include <QHash>
#include <QString>

#include <memory>

class QXIPParameter;

// The orientation of a linear-gradient filter (the active filter model's top-and-bottom
// effect) as four clamped values: rotation in degrees (−180…180), the two shifts (0…100) and
// the blend (0…200). The option bar and the on-canvas control each have one; both reload from
// the parameters whenever the effect reports a change, so they always agree with it.
class QXTopBottomViewModel : public QXZevAbstractViewModel,
                             public QXActiveFilterModelProtocol,
                             public QXImageOrientationModelObservingProtocol {
public:
    static constexpr double kMaxRotation = 180, kMaxShift = 100, kMaxBlend = 200;

    QXTopBottomViewModel() = default;
    ~QXTopBottomViewModel() override;

    QXActiveFilterModel* activeFilterModel() const { return m_activeFilterModel; }
    void setActiveFilterModel(QXActiveFilterModel* model);
    QXImageOrientationModel* imageOrientationModel() const { return m_imageOrientationModel; }
    void setImageOrientationModel(QXImageOrientationModel* model);
    // EXIF orientation of the image; 1 without an orientation model.
    quint64 orientation() const { return m_imageOrientationModel ? m_imageOrientationModel->orientation() : 1; }

    double rotation() const { return m_rotation; }
    double horizontalShift() const { return m_horizontalShift; }
    double verticalShift() const { return m_verticalShift; }
    double blend() const { return m_blend; }
    // An equal value changes nothing; another is clamped, stored and, unless silent, written
    // into the effect with the other three.
    void setRotation(double value, bool silently = false);
    void setHorizontalShift(double value, bool silently = false);
    void setVerticalShift(double value, bool silently = false);
    void setBlend(double value, bool silently = false);

    const QHash<QString, std::shared_ptr<QXIPParameter>>& paramDict() const { return m_paramDict; }
    std::shared_ptr<QXIPParameter> rotationParam() const;
    std::shared_ptr<QXIPParameter> horizotalShiftParam() const;
    std::shared_ptr<QXIPParameter> verticalShiftParam() const;
    std::shared_ptr<QXIPParameter> blendParam() const;
    // The filter's name for the bar; empty for an effect other than the three gradients.
    QString title() const;

    void reloadParamDict();
    void updateParameters();
    void updateEffectParameters();

    void topBottomEffectDidChange(QXActiveFilterModel* model) override;
    void topBottomParamDidChange(QXActiveFilterModel* model) override;
    void imageOrientationDidChange(QXAbstractModel* model) override;

private:
    bool store(double& field, double value, double minimum, double maximum);

    QXActiveFilterModel* m_activeFilterModel = nullptr;
    QXImageOrientationModel* m_imageOrientationModel = nullptr;
    double m_rotation = 0;
    double m_horizontalShift = 0;
    double m_verticalShift = 0;
    double m_blend = 0;
    QHash<QString, std::shared_ptr<QXIPParameter>> m_paramDict;
};
