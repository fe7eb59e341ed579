/*
 * Joins an engine effect to a list of model parameters that mirrors the engine's list by position.
 * A changed parameter reports to childDidChangeState(), which snapshots its value, pushes it to
 * the engine, passes the change to the parent and posts a notification. Engine writes go through
 * runEngineWork(), on the parent's queue when there is one and at once otherwise, so they work
 * from snapshots and not from the live model. Queue, history and full name come from the parent,
 * so an effect without one still works, but has no undo steps. Presets, copying and following
 * another effect act on the same parameters.
 */
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXOperationQueue.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "ravx/effects/Effect.h"
#include "ravx/effects/EffectFactory.h"
#include "ravx/effects/EffectParametersContext.h"
#include "ravx/effects/LutFile.h"
#include "ravx/render/Hasher.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// Used only to name the operation in the log when a new context changes the number of parameters.
const QString kContextChangeOperationName = QStringLiteral("updateParametersContextWithOriginalImage:");

// A path (types 4 and 5) the engine should read: the history's own copy when there is a
// history, so the file travels with the document.
std::optional<QString> enginePath(const QString& path, const std::shared_ptr<QXHistoryManagerProtocol>& history)
{
    // Without a history the engine reads the original file. An empty path goes back as it is and
    // never reaches the history.
    if (!history || path.isEmpty())
        return path;
    // Stays empty when the history gives no copy; refusalOf() then reports the file as unusable.
    std::optional<QString> cached;
    // The history is main-thread only; a tree built elsewhere asks it there.
    if (qxdispatch::isMainThread())
        cached = history->updateCacheTextureWithPath(path);
    else
        qxdispatch::syncMain([&] { cached = history->updateCacheTextureWithPath(path); });
    return cached;
}

} // namespace

QXIPEffect::QXIPEffect() = default;
QXIPEffect::~QXIPEffect() = default;

// ---- construction

std::shared_ptr<QXIPEffect> QXIPEffect::effectWithIdentifier(const QString& identifier,
                                                             std::shared_ptr<ravx::Image> originalImage)
{
    return makeWithIdentifier<QXIPEffect>(identifier, std::move(originalImage));
}

std::shared_ptr<QXIPEffect> QXIPEffect::effectWithCppEffect(std::shared_ptr<ravx::Effect> cppEffect)
{
    return makeWithCppEffect<QXIPEffect>(std::move(cppEffect));
}

bool QXIPEffect::initWithIdentifier(const QString& identifier, std::shared_ptr<ravx::Image> originalImage)
{
    ravx::EffectFactory* factory = ravx::EffectFactory::instance();
    // When the factory does not know the identifier, the raw part is swapped for the plain one and
    // that variant is tried. The name really used is stored, so the effect's identifier may differ
    // from the one asked for.
    QString used = identifier;
    if (!factory->isSupported(identifier.toStdString()))
        used.replace(kRawIdentifierPart, kPlainIdentifierPart);
    m_identifier = used;
    // Without an image the factory gets a null context; updateParametersContextWithOriginalImage()
    // can supply one later.
    std::shared_ptr<ravx::EffectParametersContext> context;
    if (originalImage)
        context = std::make_shared<ravx::EffectParametersContext>(std::move(originalImage));
    m_cppEffect = factory->makeEffectWithID(used.toStdString(), std::move(context));
    if (!m_cppEffect)
        return false;
    // Needs m_cppEffect, so it comes after the null check.
    makeParameters();
    return true;
}

bool QXIPEffect::initWithCppEffect(std::shared_ptr<ravx::Effect> cppEffect)
{
    if (!cppEffect)
        return false;
    // The identifier must be read before the next line moves the pointer away and leaves cppEffect
    // null.
    m_identifier = QString::fromStdString(cppEffect->id());
    m_cppEffect = std::move(cppEffect);
    makeParameters();
    return true;
}

std::shared_ptr<QXIPParameter> QXIPEffect::makeParameter() const
{
    return std::make_shared<QXIPParameter>();
}

void QXIPEffect::makeParameters()
{
    // Filled locally and stored at the end. weak_from_this() needs the effect to be owned by a
    // shared_ptr already, so this cannot run from a constructor.
    QList<std::shared_ptr<QXIPParameter>> parameters;
    for (const ravx::EffectParameter& engine : m_cppEffect->getCurrentParameters()) {
        auto parameter = makeParameter();
        // The size before the append is the parameter's position: 0 for the first, 1 for the
        // second. ownParameterAt() and pushToEngine() rely on this number matching the engine's
        // order.
        parameter->setEngineIndex(parameters.size());
        parameter->setDescription(QXIPParameterDescription::engineDescription(
            QString::fromStdString(engine.name()), { engine.minValue(), engine.maxValue(), engine.defaultValue() }));
        // Before the parent: announced, but no undo step and no climb.
        parameter->setValue(engine.value());
        parameter->setParent(weak_from_this());
        parameter->setHidden(engine.isHidden());
        parameters.append(std::move(parameter));
    }
    m_parameters = parameters;
}

std::shared_ptr<QXIPParameter> QXIPEffect::parameterWithIdentifier(const QString& identifier) const
{
    // The first match wins when two parameters share an identifier; an unknown one gives null.
    for (const auto& parameter : m_parameters)
        if (parameter->identifier() == identifier)
            return parameter;
    return nullptr;
}

// ---- engine pushes

QXIPEffect::EngineValue QXIPEffect::engineValueOf(const QXIPParameter& parameter) const
{
    // Copies all that the engine needs on the calling thread, so queued work never has to read the
    // model, which may have changed by then.
    EngineValue v;
    v.identifier = parameter.identifier().toStdString();
    v.value = float(parameter.value());
    v.type = parameter.optionalDataType();
    v.data = parameter.optionalData();
    if (v.data && (v.type == QXIPParameter::OptionalDataFilePath || v.type == QXIPParameter::OptionalDataFileInfo)) {
        // A file comes either as a plain path or as a dictionary that holds the path under a key.
        const QString path = v.type == QXIPParameter::OptionalDataFilePath
            ? v.data->toString()
            : v.data->toMap().value(QXIPParameter::kQXParameterOptionalDataPathKey).toString();
        // An effect that has no history of its own but follows another one uses its leader's, so
        // the file is still taken from the document's copy.
        auto history = historyManager();
        if (!history)
            if (const auto twin = syncEffect())
                history = twin->historyManager();
        v.path = enginePath(path, history);
    }
    return v;
}

// Returns none when the value can be used. Only file data that is present is checked; numbers,
// text and points pass without a look.
std::optional<QXError> QXIPEffect::refusalOf(const EngineValue& v) const
{
    const bool file = v.type == QXIPParameter::OptionalDataFilePath || v.type == QXIPParameter::OptionalDataFileInfo;
    if (!file || !v.data)
        return std::nullopt;
    const auto refuse = [&](const QString& text) {
        QXLOG(text);
        return std::optional<QXError>(QXError(kOptionalDataErrorDomain, 1, text));
    };
    // Messages name the path the parameter holds, not the history's copy in v.path, which the user
    // would not recognise.
    const QString shown = v.type == QXIPParameter::OptionalDataFilePath
        ? v.data->toString()
        : v.data->toMap().value(QXIPParameter::kQXParameterOptionalDataPathKey).toString();
    // The order matters: v.path must be known to hold a value before it is dereferenced. isFile()
    // also turns down directories.
    if (!v.path || v.path->isEmpty() || !QFileInfo(*v.path).isFile() || !QFileInfo(*v.path).isReadable())
        return refuse(QStringLiteral("%1 cannot use %2: the file is missing or cannot be read").arg(m_identifier, shown));
    // For this effect a readable file is not enough, so the table is read here once to find out
    // early whether it parses, and why not.
    if (m_identifier == kLUTMappingEffectIdentifier) {
        std::string why;
        if (!ravx::LutFile::read(v.path->toStdString(), &why))
            return refuse(QStringLiteral("%1 is not a colour table %2 can read: %3")
                              .arg(shown, m_identifier, QString::fromStdString(why)));
    }
    return std::nullopt;
}

void QXIPEffect::applyEngineValue(ravx::EffectParameter& parameter, const EngineValue& v)
{
    parameter.setValue(v.value);
    // Cleared first, so that old data does not outlive a value that now has none, or whose data
    // turns out unusable below.
    parameter.setOptionalData(std::vector<float>());
    if (!v.data)
        return;
    switch (v.type) {
    case QXIPParameter::OptionalDataNumbers: {
        std::vector<float> numbers;
        // An entry that is not a number becomes 0 and keeps its place, so the later numbers do not
        // shift.
        for (const QVariant& n : v.data->toList())
            numbers.push_back(n.toFloat());
        parameter.setOptionalData(std::move(numbers));
        break;
    }
    case QXIPParameter::OptionalDataText:
        parameter.setOptionalData(v.data->toString().toStdString());
        break;
    case QXIPParameter::OptionalDataNamedPoints: {
        // Other variant types are left out and the optional data stays cleared.
        if (v.data->typeId() != QMetaType::QVariantList && v.data->typeId() != QMetaType::QStringList)
            break;
        const QVariantList list = v.data->toList();
        ravx::EffectNamedPoints points;
        // Pairs of a name and a dictionary; an unpaired last entry is left out.
        for (qsizetype i = 0; i + 1 < list.size(); i += 2) {
            std::map<std::string, float> values;
            const QVariantMap map = list.at(i + 1).toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                values.emplace(it.key().toStdString(), it.value().toFloat());
            points.emplace_back(list.at(i).toString().toStdString(), std::move(values));
        }
        parameter.setOptionalData(std::move(points));
        break;
    }
    case QXIPParameter::OptionalDataFilePath:
    case QXIPParameter::OptionalDataFileInfo:
        // With no path from the history, the engine parameter keeps the empty data set above.
        if (v.path && !v.path->isEmpty())
            parameter.setOptionalData(v.path->toStdString());
        break;
    default:
        break;
    }
}

void QXIPEffect::applyEngineValuesByIdentifier(std::vector<ravx::EffectParameter>& parameters,
                                               const std::vector<EngineValue>& values)
{
    // Each value goes to the first engine parameter of that name. Values without a match are
    // dropped, and engine parameters without a value keep what they have.
    for (const EngineValue& v : values)
        for (ravx::EffectParameter& p : parameters)
            if (p.name() == v.identifier) {
                applyEngineValue(p, v);
                break;
            }
}

void QXIPEffect::runEngineWork(std::function<void(QXIPEffect&)> work)
{
    // The unit holds a weak pointer, so waiting in the queue does not keep the effect alive. Work
    // must take the effect from its argument and not capture this or a strong pointer.
    const std::weak_ptr<QXIPEffect> weak = weak_from_this();
    auto unit = whileAlive(weak, [work = std::move(work)](const auto& self) { work(*self); });
    // Without a queue the work is done before this returns, on the calling thread; with one,
    // callers must not expect the engine to be up to date yet.
    if (QXOperationQueue* queue = parentProcessingQueue())
        queue->addOperation(std::move(unit));
    else
        unit();
}

std::shared_ptr<QXIPParameter> QXIPEffect::ownParameterAt(qsizetype index, const void* parameter) const
{
    // Index and address must both match. The address is only compared, never read through, so a
    // stale or foreign pointer simply gives null.
    if (index < 0 || index >= m_parameters.size() || m_parameters.at(index).get() != parameter)
        return nullptr;
    return m_parameters.at(index);
}

void QXIPEffect::parameterUpdated(const QXIPParameter* parameter)
{
    // Null and parameters of other effects are ignored. Unlike childDidChangeState(), this reads
    // the index from the pointer, so a non-null one must point to a living parameter.
    if (const auto own = parameter ? ownParameterAt(parameter->engineIndex(), parameter) : nullptr)
        pushToEngine(*own);
}

void QXIPEffect::pushToEngine(QXIPParameter& parameter)
{
    // The cast relies on the callers, which get the parameter from ownParameterAt() and so never
    // pass a negative index.
    const auto index = size_t(parameter.engineIndex());
    EngineValue value = engineValueOf(parameter);
    // Recorded before the engine work is handed over, and called with none for a usable value too.
    // A refusal does not stop the push.
    parameter.setOptionalDataRefusal(refusalOf(value));
    // Only the changed parameter is handed over, not a copy of the whole list.
    runEngineWork([index, value = std::move(value)](QXIPEffect& self) {
        // The index is checked when the work runs, because a context change queued earlier may
        // have shortened the engine's list.
        const std::vector<ravx::EffectParameter>& current = self.m_cppEffect->parameters();
        if (index >= current.size())
            return;
        // Starting from a copy of the engine's parameter keeps what applyEngineValue() does not
        // set, such as its range and default.
        ravx::EffectParameter parameter = current[index];
        applyEngineValue(parameter, value);
        self.m_cppEffect->setParameter(index, parameter);
    });
}

void QXIPEffect::updateParameters()
{
    // Each parameter makes its own unit of work, so other work may run between two of them.
    for (const auto& parameter : m_parameters)
        parameterUpdated(parameter.get());
}

void QXIPEffect::updateParametersContextWithOriginalImage(std::shared_ptr<ravx::Image> image)
{
    // The model's values, in case the new context changes the engine's parameter list.
    std::vector<EngineValue> values;
    // Taken now, on the calling thread, and used only if the parameter count changes.
    for (const auto& parameter : m_parameters)
        values.push_back(engineValueOf(*parameter));
    runEngineWork([image = std::move(image), values = std::move(values)](QXIPEffect& self) {
        // Must be a copy taken before the context is replaced, since the new context may change
        // the engine's list.
        const std::vector<ravx::EffectParameter> old = self.m_cppEffect->getCurrentParameters();
        self.m_cppEffect->setParametersContext(std::make_shared<ravx::EffectParametersContext>(image));
        std::vector<ravx::EffectParameter> current = self.m_cppEffect->getCurrentParameters();
        // An equal count is taken to mean the same order, so values move by position and the rest
        // of each parameter comes from the new context. With 3 before and 3 after, slot 1 gets the
        // old slot 1; with 4 after, the other branch matches by name and an unmatched parameter
        // keeps its new value.
        if (current.size() == old.size()) {
            for (size_t i = 0; i < current.size(); ++i) {
                current[i].setValue(old[i].value());
                current[i].setOptionalData(old[i].optionalData());
            }
        } else {
            QXLOG(QStringLiteral("Error: %1").arg(kContextChangeOperationName));
            // Positions moved: the model's values go back in by name, so the render and the
            // model agree again.
            applyEngineValuesByIdentifier(current, values);
        }
        self.m_cppEffect->setParameters(current);
    });
}

// ---- climb

void QXIPEffect::childDidChangeState(const void* child, const QVariantMap& info)
{
    // The index the parameter reports, checked against the child's address (never read through).
    const QVariant index = info.value(kQXParameterEngineIndexKey);
    // A report without an index, or from a child that is not a parameter here, gives null: nothing
    // is pushed, but the change still climbs and is announced.
    const auto parameter = index.isValid() ? ownParameterAt(qsizetype(index.toLongLong()), child) : nullptr;
    // The push comes before the climb, so the engine work is already queued when the parent hears
    // of the change.
    if (parameter)
        pushToEngine(*parameter);
    if (const auto p = parent()) {
        // The index means something only within this effect, so it is taken out and the effect's
        // identifier put in. The parent sees this effect as the child that changed.
        QVariantMap climbing = info;
        climbing.remove(kQXParameterEngineIndexKey);
        climbing.insert(kQXEffectIDUserInfoKey, m_identifier);
        p->childDidChangeState(this, climbing);
    }
    QVariantMap userInfo;
    // Listeners find the parameter under its key only when it was recognised; they must cope with
    // its absence.
    if (parameter)
        userInfo.insert(kQXChangedParameterUserInfoKey, QVariant::fromValue(parameter));
    QXNotificationCenter::defaultCenter().postOnMainThread(kQXEffectParameterDidChange, this, userInfo);
}

void QXIPEffect::childWillChangeState(const void* child, const QVariantMap& info)
{
    // The original child is passed on here, whereas childDidChangeState() and childInvalidated()
    // put this effect in its place.
    if (const auto p = parent())
        p->childWillChangeState(child, info);
}

QXOperationQueue* QXIPEffect::parentProcessingQueue() const
{
    const auto p = parent();
    // Null makes runEngineWork() run its work at once.
    return p ? p->parentProcessingQueue() : nullptr;
}

std::shared_ptr<QXHistoryManagerProtocol> QXIPEffect::historyManager() const
{
    const auto p = parent();
    return p ? p->historyManager() : nullptr;
}

std::optional<QString> QXIPEffect::fullName() const
{
    // The parent's name comes first; the effect's own name is used when there is no parent or the
    // parent has none to give.
    if (const auto p = parent())
        if (const auto name = p->fullName())
            return name;
    return m_name;
}

void QXIPEffect::childInvalidated(const void*)
{
    if (const auto p = parent())
        p->childInvalidated(this);
}

// ---- values

void QXIPEffect::resetParams()
{
    // Each parameter resets through its own reset(); the notification follows once, when all are
    // done.
    for (const auto& parameter : m_parameters)
        parameter->reset();
    QXNotificationCenter::defaultCenter().postOnMainThread(kQXEffectResetParams, this);
}

void QXIPEffect::resetParamsWithIdentifiers(const QStringList& identifiers)
{
    // Identifiers that match no parameter are ignored, and kQXEffectResetParams is not posted for
    // a partial reset.
    for (const auto& parameter : m_parameters)
        if (identifiers.contains(parameter->identifier()))
            parameter->reset();
}

void QXIPEffect::activatePreset(const std::shared_ptr<QXEffectPreset>& preset)
{
    // Compared by pointer, so a preset with equal contents that is not in this effect's own list
    // does nothing.
    if (!preset || !m_presets.contains(preset))
        return;
    const auto history = historyManager();
    // The step has to be registered before registration is turned off just below.
    QXIPParameter::registerHistory(history, kPresetActivatedActionFormat.arg(fullName().value_or(QString())),
                                   std::nullopt);
    // Every value the preset sets belongs to that one step.
    if (history)
        history->setDisableHistoryRegistration(true);
    const QList<QXEffectPresetParameter> values = preset->parameters();
    for (const auto& parameter : m_parameters) {
        for (const QXEffectPresetParameter& entry : values) {
            // Back to the default before each comparison, which is why the break below is needed.
            // With entries A and B, parameter A takes its value from entry A and leaves; going on
            // to B would put the default back.
            parameter->setValue(parameter->defaultValue());
            if (entry.identifier() == parameter->identifier()) {
                // An entry without a number sets 0, not the parameter's default.
                parameter->setValue(entry.value().value_or(0));
                break;
            }
        }
    }
    // Must be reached on every path once registration is off, so an early return added to the loop
    // above would leave history disabled.
    if (history)
        history->setDisableHistoryRegistration(false);
}

void QXIPEffect::copyParamsFromEffect(const QXImageEffectProtocol& source, bool overrideNonDefault)
{
    // Lists are paired by position, not by identifier. Each is copied only when both sides have
    // the same size, which also keeps the indexing in range; a list that differs is skipped and
    // the others are still copied.
    const auto tabGroups = source.tabGroups();
    const auto popupMenuGroups = source.popupMenuGroups();
    const auto ungrouppedParameters = source.ungrouppedParameters();
    const auto parameters = source.parameters();
    if (m_tabGroups.size() == tabGroups.size())
        for (qsizetype i = 0; i < m_tabGroups.size(); ++i)
            m_tabGroups[i]->copyParamsFromTabGroup(*tabGroups[i], overrideNonDefault);
    if (m_popupMenuGroups.size() == popupMenuGroups.size())
        for (qsizetype i = 0; i < m_popupMenuGroups.size(); ++i)
            m_popupMenuGroups[i]->copyParamsFromTabGroup(*popupMenuGroups[i], overrideNonDefault);
    if (m_ungrouppedParameters.size() == ungrouppedParameters.size())
        for (qsizetype i = 0; i < m_ungrouppedParameters.size(); ++i)
            m_ungrouppedParameters[i]->copyValuesFromParameter(*ungrouppedParameters[i], overrideNonDefault);
    if (m_parameters.size() == parameters.size())
        for (qsizetype i = 0; i < m_parameters.size(); ++i) {
            const auto& from = parameters[i];
            // A value that came from a preset does not overwrite a parameter marked as not to be
            // reset. The check covers this list only, not the groups above.
            if (from->fillFromPreset() && m_parameters[i]->doNotReset())
                continue;
            m_parameters[i]->copyValuesFromParameter(*from, overrideNonDefault);
        }
    // Copied even when some lists were skipped.
    m_selectedPresetId = source.selectedPresetId();
}

bool QXIPEffect::syncWithEffect(const std::shared_ptr<QXImageEffectProtocol>& leader)
{
    // A null leader and one of another class both fail the cast, so passing null is a way to stop
    // following.
    const auto twin = std::dynamic_pointer_cast<QXIPEffect>(leader);
    if (!twin) {
        m_syncEffect.reset();
        return false;
    }
    // Already following this leader: the parameters are not linked a second time.
    if (m_syncEffect.isFollowing(twin))
        return true;
    // The leader is set before the checks, so every refusal below has to reset it before
    // returning.
    m_syncEffect.setLeader(twin);
    if (twin->identifier() != m_identifier) {
        QXLOG(QStringLiteral("Error: different identifiers."));
        m_syncEffect.reset();
        return false;
    }
    // Parameters are linked by position, which needs equal counts as well as the same identifier.
    const auto theirs = twin->parameters();
    if (theirs.size() != m_parameters.size()) {
        QXLOG(QStringLiteral("Error: different parameters count."));
        m_syncEffect.reset();
        return false;
    }
    for (qsizetype i = 0; i < m_parameters.size(); ++i)
        if (!m_parameters[i]->syncWithParameter(theirs[i])) {
            m_syncEffect.reset();
            return false;
        }
    return true;
}

void QXIPEffect::stopFollowing()
{
    // Lets go of the parameters one by one; m_syncEffect is not touched here.
    for (const auto& parameter : m_parameters)
        parameter->stopFollowing();
}

bool QXIPEffect::hasChanges() const
{
    // Values are compared exactly, with no tolerance. Optional data counts as a change even when
    // the value is the default, and an effect without parameters has none.
    return std::any_of(m_parameters.cbegin(), m_parameters.cend(), [](const auto& p) {
        return !(p->value() == p->defaultValue()) || p->optionalData() != nullptr;
    });
}

quint64 QXIPEffect::hash() const
{
    if (m_parameters.isEmpty())
        return 0;
    ravx::render::Hasher h;
    // The position goes in with each hash, so the same values in another order give another
    // result. The effect's own identifier is not added here.
    for (qsizetype i = 0; i < m_parameters.size(); ++i)
        h.add(quint64(i)).add(m_parameters[i]->hash());
    return h.value();
}

QString QXIPEffect::idForPreset() const
{
    // Worked out on the first call and kept, so it must not be asked for before the identifier is
    // set. Raw and plain variants of an effect get the same id and so can share presets.
    if (!m_idForPreset) {
        QString id = m_identifier;
        if (id.startsWith(kRawIdentifierPart))
            id.replace(kRawIdentifierPart, kPlainIdentifierPart);
        m_idForPreset = id;
    }
    return *m_idForPreset;
}

QVariant QXIPEffect::valueForKeyPath(const QString& keyPath) const
{
    // Splits at the first dot: "blur.value" gives parameter "blur" and property "value".
    const qsizetype dot = keyPath.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString first = keyPath.left(dot), rest = keyPath.mid(dot + 1);
        if (const auto p = parameterWithIdentifier(first)) {
            QVariant answer;
            if (rest == QLatin1String("value"))
                answer = p->value();
            else if (rest == QLatin1String("visibleValue"))
                answer = p->visibleValue();
            else if (rest == QLatin1String("defaultValue"))
                answer = p->defaultValue();
            else if (rest == QLatin1String("minValue"))
                answer = p->minValue();
            else if (rest == QLatin1String("maxValue"))
                answer = p->maxValue();
            else if (rest == QLatin1String("hidden"))
                answer = p->hidden();
            else if (rest == QLatin1String("identifier"))
                answer = p->identifier();
            else if (rest == QLatin1String("name"))
                answer = p->name();
            else if (rest == QLatin1String("optionalDataType"))
                answer = p->optionalDataType();
            // An unknown property leaves the answer invalid and falls through. None of the
            // effect's own names below has a dot, so such a path ends as an invalid QVariant.
            if (answer.isValid())
                return answer;
        }
    }
    if (keyPath == QLatin1String("identifier"))
        return m_identifier;
    if (keyPath == QLatin1String("name"))
        return m_name;
    if (keyPath == QLatin1String("separatable"))
        return m_separatable;
    if (keyPath == QLatin1String("selectedPresetId"))
        return m_selectedPresetId;
    if (keyPath == QLatin1String("groupsPopupMenuName"))
        return m_groupsPopupMenuName;
    if (keyPath == QLatin1String("hasChanges"))
        return hasChanges();
    if (keyPath == QLatin1String("idForPreset"))
        return idForPreset();
    return QVariant();
}
