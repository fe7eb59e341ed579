#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include "Frameworks/QXClasses/QXScheduledOperation.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "ravx/render/Hasher.h"

#include <QByteArray>
#include <QDataStream>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <utility>

namespace {

// The key under which a parameter's open burst of continuous changes waits to close.
const QString kContinuousChangeOperationName = QStringLiteral("QXIPParameterContinuousChange");

QString textOrEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

} // namespace

QXIPParameter::~QXIPParameter()
{
    cancelScheduledOperations(this);
    endBurst();
}

// ---- derived

std::optional<QString> QXIPParameter::fullName() const
{
    if (const auto p = parent())
        return p->fullName();
    return std::nullopt;
}

std::shared_ptr<QXHistoryManagerProtocol> QXIPParameter::historyManager() const
{
    const auto p = parent();
    return p ? p->historyManager() : nullptr;
}

// ---- values

void QXIPParameter::setValue(double value)
{
    if (value == m_value) // false whenever either side is NaN
        return;
    // A plain change closes a burst of continuous changes: the next nudge is a step of its own.
    cancelScheduledOperation(this, kContinuousChangeOperationName);
    endBurst();
    saveHistoryForValue(value);
    m_value = value;
    valueDidChange();
}

void QXIPParameter::setContinuousChangedValue(double value)
{
    if (value == m_value)
        return;
    // The first nudge registers the step before anything changes, so undo returns to the
    // value from before the burst; the following nudges only keep the burst open. The
    // step's state file waits in the history until the burst closes.
    if (!hasScheduledOperation(this, kContinuousChangeOperationName)) {
        endBurst();
        if (const auto history = historyManager()) {
            history->beginDeferringStateWrites();
            m_burstHistory = history;
        }
        saveHistoryForValue(value);
    }
    // Cancelled by the destructor, so it never outlives the parameter.
    scheduleOperation(this, kContinuousChangeOperationName, [this] { endBurst(); }, kContinuousChangeDelay);
    m_value = value;
    valueDidChange();
}

void QXIPParameter::endBurst()
{
    if (const auto history = std::exchange(m_burstHistory, {}).lock())
        history->endDeferringStateWrites();
}

QString QXIPParameter::historyActionName(const QString& namePart, const QString& suffixPart) const
{
    const QString prefixPart = m_historyPrefix.isEmpty() ? QString() : kHistoryPrefixFormat.arg(m_historyPrefix);
    return kHistoryActionFormat.arg(textOrEmpty(fullName()), prefixPart, namePart, suffixPart);
}

void QXIPParameter::registerHistory(const std::shared_ptr<QXHistoryManagerProtocol>& history,
                                    const QString& actionName, const std::optional<QString>& additionalInfo)
{
    if (!history)
        return;
    if (qxdispatch::isMainThread())
        history->registerHistoryWithActionName(actionName, additionalInfo);
    else
        qxdispatch::syncMain([&] { history->registerHistoryWithActionName(actionName, additionalInfo); });
}

void QXIPParameter::saveHistoryForValue(double value)
{
    const auto history = historyManager();
    if (!history)
        return;
    const QString action = historyActionName(m_historyName.isEmpty() ? m_name : m_historyName, m_historySuffix);
    registerHistory(history, action, QXSLocalization::localizedStringForKey(additionalInfoForValue(value)));
}

QString QXIPParameter::additionalInfoForValue(double value) const
{
    QString number;
    if (m_discreteValues) {
        const QStringList& keys = *m_discreteValues;
        if (keys.size() == 1)
            return QXSLocalization::localizedStringForKey(keys.first());
        // Halves away from zero, in single precision; an index outside the list names nothing.
        const float quotient = float(value / m_discreteValuesMultiplier);
        if (!std::isfinite(quotient))
            return QString();
        const float index = std::round(quotient);
        if (index < 0 || index >= float(keys.size()))
            return QString();
        return QXSLocalization::localizedStringForKey(keys.at(qsizetype(index)));
    }
    if (m_numberMultiplier) {
        number = QString::asprintf("%.02f", double(float(*m_numberMultiplier)) * value);
    } else if (!std::isfinite(value)) {
        number = QString::number(value);
    } else {
        // Truncated towards zero, kept inside the range of the conversion.
        const double t = std::trunc(value);
        number = QString::number(qint64(std::clamp(t, double(std::numeric_limits<int>::min()),
                                                   double(std::numeric_limits<int>::max()))));
    }
    return (value > 0 ? QStringLiteral("+") : QString()) + number;
}

QVariantMap QXIPParameter::changeInfo() const
{
    QVariantMap info;
    info.insert(kQXChangeTypeStateInfoKey, kQXParameterStateInfoType);
    if (!m_identifier.isEmpty())
        info.insert(kQXParameterIDKey, m_identifier);
    if (m_skipUpdateLowResOnChange.isValid())
        info.insert(kQXParameterSkipUpdateLowResKey, m_skipUpdateLowResOnChange);
    return info;
}

void QXIPParameter::valueDidChange()
{
    const bool continuous = m_inContinuousChange;
    QXNotificationCenter::defaultCenter().postOnMainThread(kQXEffectParamDidChangeNotification, this);
    QVariantMap info = changeInfo();
    if (m_doNotReset)
        info.insert(kQXParameterDoNotResetKey, true);
    info.insert(kQXProcessingSyncNotifyKey, continuous);
    if (const auto p = parent())
        p->childDidChangeState(this, info);
}

// ---- optional data

bool QXIPParameter::setOptionalData(const QVariant& object, quint64 type)
{
    return setOptionalData(object.isValid() ? std::make_shared<const QVariant>(object) : nullptr, type);
}

bool QXIPParameter::setOptionalData(OptionalData object, quint64 type)
{
    if (type == m_optionalDataType && object == m_optionalData)
        return !m_optionalDataRefusal;
    if (const auto history = historyManager()) {
        const bool file = type == OptionalDataFilePath || type == OptionalDataFileInfo;
        const QString namePart = file ? QString() : (m_historyName.isEmpty() ? m_name : m_historyName);
        const QString suffixPart = file ? QString()
            : !m_historySuffix.isEmpty() ? m_historySuffix
                                         : QStringLiteral(" %1").arg(kOptionalDataChangedSuffix);
        std::optional<QString> info;
        if (type == OptionalDataFilePath && object)
            info = QXSLocalization::localizedStringForKey(QFileInfo(object->toString()).fileName());
        else if (type == OptionalDataFileInfo && object)
            info = QXSLocalization::localizedStringForKey(
                object->toMap().value(kQXParameterOptionalDataOrigFileNameKey).toString());
        registerHistory(history, historyActionName(namePart, suffixPart), info);
    }
    m_optionalDataType = type;
    m_optionalData = std::move(object);
    m_optionalDataRefusal.reset();
    QVariantMap info = changeInfo();
    info.insert(kQXParameterOptionalDataTypeKey, type);
    if (const auto p = parent())
        p->childDidChangeState(this, info); // the effect says here whether it can use a file
    QXNotificationCenter::defaultCenter().postOnMainThread(kQXEffectPramaDidChangeOptionalData, this);
    return !m_optionalDataRefusal;
}

// ---- reset and copy

void QXIPParameter::reset()
{
    if (m_doNotReset)
        return;
    QXNotificationCenter::defaultCenter().postOnMainThread(kQXEffectParamResetNotification, this);
    setValue(m_defaultValue);
    setOptionalData(OptionalData(), OptionalDataNone);
}

void QXIPParameter::copyValuesFromParameter(const QXEffectParameterProtocol& source, bool overrideNonDefault)
{
    m_identifier = source.identifier();
    m_name = source.name();
    m_historyName = source.historyName();
    m_historyPrefix = source.historyPrefix();
    m_historySuffix = source.historySuffix();
    m_numberFormat = source.numberFormat();
    m_numberMultiplier = source.numberMultiplier();

    if (m_normalizedValueMapper && source.normalizedValueMapper()) {
        // The slider position survives a change of range.
        const double position = overrideNonDefault ? source.normalizedValueMapper()(true, source.value())
                                                   : m_normalizedValueMapper(true, m_value);
        m_defaultValue = source.defaultValue();
        m_minValue = source.minValue();
        m_maxValue = source.maxValue();
        setValue(m_normalizedValueMapper(false, position));
    } else {
        const double oldDefault = m_defaultValue;
        m_defaultValue = source.defaultValue();
        if (overrideNonDefault || m_value == oldDefault)
            setValue(source.value());
        m_minValue = source.minValue();
        m_maxValue = source.maxValue();
    }

    if (overrideNonDefault || !m_optionalData || m_optionalDataType == OptionalDataNone)
        setOptionalData(source.optionalData() ? std::make_shared<const QVariant>(*source.optionalData()) : nullptr,
                        source.optionalDataType());

    m_discreteValues = source.discreteValues();
    m_viewControllerType = source.viewControllerType();
    m_skipUpdateLowResOnChange = source.skipUpdateLowResOnChange();
    m_defaultGradientColors = source.defaultGradientColors();
    m_rawGradientColors = source.rawGradientColors();
    m_rawDefColorIdx = source.rawDefColorIdx();
    m_fillNonDefaultValue = source.fillNonDefaultValue();
    m_visibleMin = source.visibleMin();
    m_visibleMax = source.visibleMax();
}

// ---- twin

bool QXIPParameter::syncWithParameter(const std::shared_ptr<QXEffectParameterProtocol>& leader)
{
    // Twins are observed through their notifications, which only this class posts.
    const auto twin = std::dynamic_pointer_cast<QXIPParameter>(leader);
    if (!twin)
        return false;
    if (m_syncParameter.isFollowing(twin))
        return true;
    if (twin->identifier() != m_identifier) {
        QXLOG(QStringLiteral("Error: different identifiers."));
        return false;
    }
    stopObservingNotificationsFromParameter(syncParameter().get());
    m_syncParameter.setLeader(twin);
    observeNotificationsFromParameter(twin);
    processSync();
    return true;
}

void QXIPParameter::observeNotificationsFromParameter(const std::shared_ptr<QXIPParameter>& twin)
{
    using Handler = void (QXIPParameter::*)(const QXNotification&);
    const std::pair<QString, Handler> table[] = {
        { kQXEffectParamDidChangeNotification, &QXIPParameter::parameterDidChange },
        { kQXEffectPramaDidChangeOptionalData, &QXIPParameter::parameterDidChange },
    };
    m_syncParameter.observe(twin.get(), std::weak_ptr<QXIPParameter>(weak_from_this()), table);
}

void QXIPParameter::stopObservingNotificationsFromParameter(const QXIPParameter* twin)
{
    if (twin && twin == syncParameter().get())
        m_syncParameter.stopObserving(twin);
}

void QXIPParameter::processSync()
{
    const auto twin = syncParameter();
    if (!twin)
        return;
    setValue(twin->value());
    setOptionalData(twin->optionalData(), twin->optionalDataType());
}

// ---- hash

quint64 QXIPParameter::hash() const
{
    ravx::render::Hasher h;
    h.add(m_identifier.toStdString());
    double value = m_value;
    if (std::isnan(value))
        value = std::numeric_limits<double>::quiet_NaN(); // one bit pattern for every NaN
    else if (value == 0)
        value = 0; // -0 and +0 are the same value
    h.add(value);
    h.add(m_optionalDataType);
    if (m_optionalData) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_6_0);
        stream << *m_optionalData;
        h.add(bytes.size());
        h.bytes(bytes.constData(), size_t(bytes.size()));
    }
    return h.value();
}
