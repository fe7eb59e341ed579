/*
 * Keeps four numbers in step with the parameters of an effect, in both directions. Inward, a new
 * effect rebuilds the table of parameters by identifier, and a changed parameter just has the
 * numbers read again, through silent setters. Outward, a setter that is not silent writes all four
 * numbers back. The silent flag keeps the inward path from writing to the effect it has just read.
 * The setters do not notify the views themselves; that happens at the end of the inward path.
 */
#include "Classes/Tools/Gradient/QXTopBottomViewModel.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <algorithm>

QXTopBottomViewModel::~QXTopBottomViewModel() = default; // the observer base leaves both models

void QXTopBottomViewModel::setActiveFilterModel(QXActiveFilterModel* model)
{
    if (model == m_activeFilterModel)
        return;
    // The old model has to be left before the pointer is overwritten, or it would go on reporting
    // to this object.
    if (m_activeFilterModel)
        m_activeFilterModel->removeObserver(this);
    m_activeFilterModel = model;
    if (m_activeFilterModel)
        m_activeFilterModel->addObserver(this);
    // Runs for a null model too: the table is emptied and all four values become 0.
    reloadParamDict();
}

void QXTopBottomViewModel::setImageOrientationModel(QXImageOrientationModel* model)
{
    if (model == m_imageOrientationModel)
        return;
    if (m_imageOrientationModel)
        m_imageOrientationModel->removeObserver(this);
    m_imageOrientationModel = model;
    // Nothing is copied from the model, as orientation() asks it at each call.
    if (m_imageOrientationModel)
        m_imageOrientationModel->addObserver(this);
}

bool QXTopBottomViewModel::store(double& field, double value, double minimum, double maximum)
{
    // The raw value is compared, before clamping. With the rotation at 180, a request for 200
    // differs, is clamped to 180 and still returns true, so a setter that is not silent writes to
    // the effect again.
    if (value == field)
        return false;
    field = std::clamp(value, minimum, maximum);
    return true;
}

void QXTopBottomViewModel::setRotation(double value, bool silently)
{
    // store stands first in the condition so that a silent call still stores the value and skips
    // just the write.
    if (store(m_rotation, value, -kMaxRotation, kMaxRotation) && !silently)
        updateEffectParameters();
}

void QXTopBottomViewModel::setHorizontalShift(double value, bool silently)
{
    if (store(m_horizontalShift, value, 0, kMaxShift) && !silently)
        updateEffectParameters();
}

void QXTopBottomViewModel::setVerticalShift(double value, bool silently)
{
    if (store(m_verticalShift, value, 0, kMaxShift) && !silently)
        updateEffectParameters();
}

void QXTopBottomViewModel::setBlend(double value, bool silently)
{
    if (store(m_blend, value, 0, kMaxBlend) && !silently)
        updateEffectParameters();
}

std::shared_ptr<QXIPParameter> QXTopBottomViewModel::rotationParam() const
{
    // QHash::value returns a null pointer for an unknown key and adds no entry, so callers have to
    // check the result.
    return m_paramDict.value(QStringLiteral("Rotation"));
}

std::shared_ptr<QXIPParameter> QXTopBottomViewModel::horizotalShiftParam() const
{
    return m_paramDict.value(QStringLiteral("HorizontalShift"));
}

std::shared_ptr<QXIPParameter> QXTopBottomViewModel::verticalShiftParam() const
{
    return m_paramDict.value(QStringLiteral("VerticalShift"));
}

std::shared_ptr<QXIPParameter> QXTopBottomViewModel::blendParam() const
{
    return m_paramDict.value(QStringLiteral("Blend"));
}

QString QXTopBottomViewModel::title() const
{
    const auto effect = m_activeFilterModel ? m_activeFilterModel->topBottomEffect() : nullptr;
    const QString identifier = effect ? effect->identifier() : QString();
    if (identifier == QStringLiteral("RAVXAdjustableGraduatedEffect"))
        return QStringLiteral("Adjustable Gradient");
    if (identifier == QStringLiteral("RAVXToolGraduatedNaturalDensityEffect"))
        return QStringLiteral("Top & Bottom Lighting");
    if (identifier == QStringLiteral("RAVXBiColorEffect"))
        return QStringLiteral("Bi-Color Toning");
    return {};
}

void QXTopBottomViewModel::reloadParamDict()
{
    m_paramDict.clear();
    // Without a model or an effect the table stays empty. If two parameters share an identifier,
    // the first in the effect's order is kept.
    const auto effect = m_activeFilterModel ? m_activeFilterModel->topBottomEffect() : nullptr;
    if (effect)
        for (const auto& parameter : effect->parameters())
            if (parameter && !m_paramDict.contains(parameter->identifier()))
                m_paramDict.insert(parameter->identifier(), parameter);
    // Has to follow the rebuild, because the values are looked up in the table.
    updateParameters();
}

void QXTopBottomViewModel::updateParameters()
{
    // A missing parameter reads as 0.
    const auto valueOf = [](const std::shared_ptr<QXIPParameter>& parameter) { return parameter ? parameter->value() : 0.0; };
    // A parameter outside the range is clamped here but not corrected in the effect: one at 200
    // gives a rotation of 180 and stays at 200 until the next write of all four.
    setRotation(valueOf(rotationParam()), true);
    setHorizontalShift(valueOf(horizotalShiftParam()), true);
    setVerticalShift(valueOf(verticalShiftParam()), true);
    setBlend(valueOf(blendParam()), true);
    // One notice after all four are stored, so views do not see a mix of old and new values.
    notifyAboutChanges();
}

void QXTopBottomViewModel::updateEffectParameters()
{
    // Read before writing: each write reloads this model from the parameters.
    const double rotation = m_rotation, horizontal = m_horizontalShift, vertical = m_verticalShift, blend = m_blend;
    const auto write = [](const std::shared_ptr<QXIPParameter>& parameter, double value) {
        if (parameter)
            parameter->setValue(value);
    };
    // Say the blend was silently set to 40 while its parameter still holds 20. Writing the
    // rotation reloads m_blend as 20, but the local copy still writes 40.
    write(rotationParam(), rotation);
    write(horizotalShiftParam(), horizontal);
    write(verticalShiftParam(), vertical);
    write(blendParam(), blend);
}

void QXTopBottomViewModel::topBottomEffectDidChange(QXActiveFilterModel* model)
{
    if (model == m_activeFilterModel)
        reloadParamDict();
}

void QXTopBottomViewModel::topBottomParamDidChange(QXActiveFilterModel* model)
{
    // The parameter objects are the same, so the table is kept and just the numbers are read
    // again.
    if (model == m_activeFilterModel)
        updateParameters();
}

void QXTopBottomViewModel::imageOrientationDidChange(QXAbstractModel*)
{
    notifyAboutChanges();
}
