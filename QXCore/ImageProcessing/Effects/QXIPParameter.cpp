/*
 * Stores one effect parameter's value, optional data and description, and turns changes to them
 * into undo steps, notifications and calls to the parent. setValue() and
 * setContinuousChangedValue() both end in valueDidChange(), which posts first and then calls the
 * parent; setOptionalData() calls the parent first, because the effect's verdict on a file comes
 * back during that call. Undo steps are registered while the fields still hold the old state.
 * Reset, copying and twin following use the same setters. The description is copy-on-write:
 * m_description is what gets read, and m_ownDescription is set only while that object may be
 * written in place.
 */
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
    // A burst still open here holds one beginDeferringStateWrites() on the history, which has to
    // be paired before the parameter goes.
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
    // Without a live parent there is no history, so changes still take effect but register no undo
    // step.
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
    // The new value serves only for the step's text; m_value must still be the old one here.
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
        // Does nothing when no burst is held; otherwise it pairs the earlier begin before
        // m_burstHistory is overwritten.
        endBurst();
        if (const auto history = historyManager()) {
            history->beginDeferringStateWrites();
            m_burstHistory = history;
        }
        // Comes after the deferral has begun, so that this step's state write falls under it.
        saveHistoryForValue(value);
    }
    // Cancelled by the destructor, so it never outlives the parameter.
    scheduleOperation(this, kContinuousChangeOperationName, [this] { endBurst(); }, kContinuousChangeDelay);
    m_value = value;
    valueDidChange();
}

void QXIPParameter::endBurst()
{
    // Emptying the member before the call makes a second endBurst() do nothing, so each begin gets
    // at most one end. A history that is already gone is skipped.
    if (const auto history = std::exchange(m_burstHistory, {}).lock())
        history->endDeferringStateWrites();
}

QString QXIPParameter::historyActionName(const QString& namePart, const QString& suffixPart) const
{
    const QString& prefix = m_description->historyPrefix;
    const QString prefixPart = prefix.isEmpty() ? QString() : kHistoryPrefixFormat.arg(prefix);
    // Full name "Light", prefix "Red" and name "Exposure" give "Light: Red: Exposure"; without a
    // prefix, "Light: Exposure". The four texts go in with one arg() call, so a "%1" inside a name
    // is not substituted again.
    return kHistoryActionFormat.arg(textOrEmpty(fullName()), prefixPart, namePart, suffixPart);
}

void QXIPParameter::registerHistory(const std::shared_ptr<QXHistoryManagerProtocol>& history,
                                    const QString& actionName, const std::optional<QString>& additionalInfo)
{
    if (!history)
        return;
    // The history is called directly on the main thread, where waiting for that same thread would
    // never end. The lambda can capture by reference because syncMain waits for it.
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
    const QXIPParameterDescription& d = *m_description;
    const QString action = historyActionName(d.historyName.isEmpty() ? d.name : d.historyName, d.historySuffix);
    registerHistory(history, action, QXSLocalization::localizedStringForKey(additionalInfoForValue(value)));
}

// Builds the step's value text: a label for a parameter with discrete values, otherwise a number
// with "+" in front when the value is positive.
QString QXIPParameter::additionalInfoForValue(double value) const
{
    QString number;
    const QXIPParameterDescription& d = *m_description;
    if (d.discreteValues) {
        const QStringList& keys = *d.discreteValues;
        // A single key labels the parameter whatever its value is.
        if (keys.size() == 1)
            return QXSLocalization::localizedStringForKey(keys.first());
        // Halves away from zero, in single precision; an index outside the list names nothing.
        const float quotient = float(value / d.discreteValuesMultiplier);
        // A zero multiplier makes the quotient infinite or NaN, which must not reach the
        // conversion to an index.
        if (!std::isfinite(quotient))
            return QString();
        const float index = std::round(quotient);
        // With a multiplier of 0.5, the value 1.0 gives index 2, the third key. An empty list ends
        // here too, since index 0 already reaches its size.
        if (index < 0 || index >= float(keys.size()))
            return QString();
        return QXSLocalization::localizedStringForKey(keys.at(qsizetype(index)));
    }
    if (d.numberMultiplier) {
        // A multiplier of 100 turns 0.256 into "25.60", shown as "+25.60".
        number = QString::asprintf("%.02f", double(float(*d.numberMultiplier)) * value);
    } else if (!std::isfinite(value)) {
        // Infinity and NaN have no integer form, so they are printed as text before the cast
        // below.
        number = QString::number(value);
    } else {
        // Truncated towards zero, kept inside the range of the conversion.
        const double t = std::trunc(value);
        // 12.7 becomes 12 and shows as "+12"; -12.7 shows as "-12".
        number = QString::number(qint64(std::clamp(t, double(std::numeric_limits<int>::min()),
                                                   double(std::numeric_limits<int>::max()))));
    }
    return (value > 0 ? QStringLiteral("+") : QString()) + number;
}

// The details sent to the parent with a change. An empty identifier, a negative engine index and
// an unset skip flag are left out rather than sent as blanks.
QVariantMap QXIPParameter::changeInfo() const
{
    QVariantMap info;
    info.insert(kQXChangeTypeStateInfoKey, kQXParameterStateInfoType);
    if (!m_description->identifier.isEmpty())
        info.insert(kQXParameterIDKey, m_description->identifier);
    if (m_engineIndex >= 0)
        info.insert(kQXParameterEngineIndexKey, qint64(m_engineIndex));
    if (m_description->skipUpdateLowResOnChange.isValid())
        info.insert(kQXParameterSkipUpdateLowResKey, m_description->skipUpdateLowResOnChange);
    return info;
}

void QXIPParameter::valueDidChange()
{
    // Read before the notification goes out, so the parent gets the flag as it was when the change
    // began.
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
    // An invalid variant becomes a null pointer, the one form of "no data". A valid one gets a new
    // object, so even equal content counts as a change in the overload below.
    return setOptionalData(object.isValid() ? std::make_shared<const QVariant>(object) : nullptr, type);
}

bool QXIPParameter::setOptionalData(OptionalData object, quint64 type)
{
    // Objects are compared by address, not by content. A repeated call returns the verdict the
    // effect gave before.
    if (type == m_optionalDataType && object == m_optionalData)
        return !m_optionalDataRefusal;
    if (const auto history = historyManager()) {
        // For a file the step is named by the effect and prefix alone, and the file name goes into
        // the additional info. Other data read like "Light: Curve Changed", unless the description
        // has its own suffix.
        const bool file = type == OptionalDataFilePath || type == OptionalDataFileInfo;
        const QXIPParameterDescription& d = *m_description;
        const QString namePart = file ? QString() : (d.historyName.isEmpty() ? d.name : d.historyName);
        const QString suffixPart = file ? QString()
            : !d.historySuffix.isEmpty() ? d.historySuffix
                                         : QStringLiteral(" %1").arg(kOptionalDataChangedSuffix);
        // A path is cut to its last part, so "/luts/film.cube" gives "film.cube"; a file info map
        // supplies the original file name it carries.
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
    // The old refusal is cleared before the parent is called, so the result below reflects only
    // the new data.
    m_optionalDataRefusal.reset();
    QVariantMap info = changeInfo();
    info.insert(kQXParameterOptionalDataTypeKey, type);
    if (const auto p = parent())
        p->childDidChangeState(this, info); // the effect says here whether it can use a file
    // Posted after the parent's call, so the refusal is already settled when observers are told.
    QXNotificationCenter::defaultCenter().postOnMainThread(kQXEffectPramaDidChangeOptionalData, this);
    return !m_optionalDataRefusal;
}

// ---- reset and copy

void QXIPParameter::reset()
{
    if (m_doNotReset)
        return;
    // Posted even when the value and data are already at their defaults; the two setters below
    // then do nothing.
    QXNotificationCenter::defaultCenter().postOnMainThread(kQXEffectParamResetNotification, this);
    setValue(defaultValue());
    setOptionalData(OptionalData(), OptionalDataNone);
}

void QXIPParameter::copyValuesFromParameter(const QXEffectParameterProtocol& source, bool overrideNonDefault)
{
    // Holding the old description keeps its range and default readable after takeDescriptionOf()
    // replaces it.
    const auto own = m_description;
    const auto theirs = source.description();
    // The slider position survives a change of range.
    std::optional<double> position;
    if (own->normalizedValueMapper && theirs->normalizedValueMapper)
        position = overrideNonDefault ? theirs->normalizedValueMapper(true, source.value(), theirs->range)
                                      : own->normalizedValueMapper(true, m_value, own->range);
    takeDescriptionOf(theirs);
    // The position is turned back into a value in the new range: with a mapper linear from minimum
    // to maximum, 50 in 0..100 becomes 100 in 0..200. The mapper is still there because
    // takeDescriptionOf() keeps this parameter's own. Without positions, the old default decides
    // whether the user had changed the value.
    if (position)
        setValue(m_description->normalizedValueMapper(false, *position, m_description->range));
    else if (overrideNonDefault || m_value == own->range.defaultValue)
        setValue(source.value());

    // Without the override, existing optional data stay. The variant is copied, so the two
    // parameters do not share one object.
    if (overrideNonDefault || !m_optionalData || m_optionalDataType == OptionalDataNone)
        setOptionalData(source.optionalData() ? std::make_shared<const QVariant>(*source.optionalData()) : nullptr,
                        source.optionalDataType());
}

// ---- description

std::shared_ptr<const QXIPParameterDescription> QXIPParameter::description() const
{
    // Dropping the write handle makes the next edit copy first, so the description handed out
    // stays as it is. Code in this class reads m_description directly to avoid that extra copy.
    m_ownDescription.reset();
    return m_description;
}

void QXIPParameter::setDescription(std::shared_ptr<const QXIPParameterDescription> description)
{
    // Null is replaced by the empty description, because the rest of the class dereferences
    // m_description unchecked.
    m_description = description ? std::move(description) : QXIPParameterDescription::empty();
    // A handle left over from the old description would send later edits to an object no longer in
    // use.
    m_ownDescription.reset();
}

QXIPParameterDescription& QXIPParameter::editDescription()
{
    // Several setters in a row share one copy; only the first after a hand-out or replacement pays
    // for it.
    if (!m_ownDescription) {
        m_ownDescription = std::make_shared<QXIPParameterDescription>(*m_description);
        m_description = m_ownDescription;
    }
    return *m_ownDescription;
}

void QXIPParameter::takeDescriptionOf(const std::shared_ptr<const QXIPParameterDescription>& source)
{
    // This reference points into the current m_description, so it must not be used once that is
    // replaced.
    const QXIPParameterDescription& own = *m_description;
    if (source == m_description)
        return;
    // Function objects cannot be compared, so a mapper on either side forces the merge. Otherwise
    // the source can be shared without a copy.
    const bool nothingKept = own.hiddenCondition == source->hiddenCondition
        && own.discreteValuesMultiplier == source->discreteValuesMultiplier && !own.valueMapper && !source->valueMapper
        && !own.normalizedValueMapper && !source->normalizedValueMapper;
    if (nothingKept) {
        setDescription(source);
        return;
    }
    auto merged = std::make_shared<QXIPParameterDescription>(*source);
    merged->hiddenCondition = own.hiddenCondition;
    merged->discreteValuesMultiplier = own.discreteValuesMultiplier;
    merged->valueMapper = own.valueMapper;
    merged->normalizedValueMapper = own.normalizedValueMapper;
    m_description = merged;
    // Both pointers now name the merged copy, which nobody else holds, so later setters write into
    // it directly.
    m_ownDescription = std::move(merged);
}

QXIPParameter::ValueMapper QXIPParameter::normalizedValueMapper() const
{
    if (!m_description->normalizedValueMapper)
        return {};
    // Captures the description rather than the parameter, so the returned function may outlive the
    // parameter.
    return [description = m_description](bool forward, double value) {
        return description->normalizedValueMapper(forward, value, description->range);
    };
}

void QXIPParameter::setNormalizedValueMapper(ValueMapper mapper)
{
    QXIPParameterDescription::RangeMapper ranged;
    // An empty mapper must stay empty: wrapped in a lambda it would test as set and throw when
    // called.
    if (mapper)
        ranged = [mapper = std::move(mapper)](bool forward, double value, const QXIPParameterRange&) {
            return mapper(forward, value);
        };
    editDescription().normalizedValueMapper = std::move(ranged);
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
    // Checked before the current twin is touched, so a refused leader leaves the existing link in
    // place.
    if (twin->identifier() != identifier()) {
        QXLOG(QStringLiteral("Error: different identifiers."));
        return false;
    }
    // Must come before setLeader(), because the old twin is only released while it is still the
    // named leader.
    stopObservingNotificationsFromParameter(syncParameter().get());
    m_syncParameter.setLeader(twin);
    observeNotificationsFromParameter(twin);
    processSync();
    return true;
}

void QXIPParameter::observeNotificationsFromParameter(const std::shared_ptr<QXIPParameter>& twin)
{
    using Handler = void (QXIPParameter::*)(const QXNotification&);
    // Both notifications lead to processSync(), which pulls value and data together; the setters
    // skip whatever has not changed.
    const std::pair<QString, Handler> table[] = {
        { kQXEffectParamDidChangeNotification, &QXIPParameter::parameterDidChange },
        { kQXEffectPramaDidChangeOptionalData, &QXIPParameter::parameterDidChange },
    };
    // The weak pointer keeps the observation from holding this parameter alive.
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
    // Passes on the twin's own object, so the address check in setOptionalData() recognises data
    // already taken over.
    setOptionalData(twin->optionalData(), twin->optionalDataType());
}

// ---- hash

quint64 QXIPParameter::hash() const
{
    ravx::render::Hasher h;
    // Range, names and other description fields stay out of the hash; only the identifier is taken
    // from the description.
    h.add(m_description->identifier.toStdString());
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
        // A fixed stream version keeps the bytes, and so the hash, from depending on the default
        // format of the Qt in use.
        stream.setVersion(QDataStream::Qt_6_0);
        stream << *m_optionalData;
        h.add(bytes.size());
        h.bytes(bytes.constData(), size_t(bytes.size()));
    }
    return h.value();
}
