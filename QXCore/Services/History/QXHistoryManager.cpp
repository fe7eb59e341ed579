/*
 * Keeps an undo history as a list in which the step at index n holds the state from before its
 * action, so restoring level n loads step n, while that step's name labels level n + 1. When the
 * level equals the step count, the live state is not stored yet; leaving it first adds a
 * force-save step, which a later registration can turn into an ordinary one. Registration, level
 * changes and temporary mode share this list and the current level, and the delegate saves,
 * restores and removes the states behind the UUIDs.
 */
#include "QXCore/Services/History/QXHistoryManager.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "QXCore/Services/History/QXHistoryManagerDelegate.h"

#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXRunLoop.h"
#include "Platform/QXUUID.h"

#include <algorithm>

QXHistoryManager::QXHistoryManager() = default;

QXHistoryManager::~QXHistoryManager()
{
    // A virtual call made from a destructor stops at this class, so an override in a subclass
    // would not run here.
    clearHistory();
}

QString QXHistoryManager::identificator() const
{
    // Made on the first read and kept, which is why a const getter writes to a mutable member.
    if (m_identificator.isEmpty())
        m_identificator = qxNewUUIDString();
    return m_identificator;
}

qint64 QXHistoryManager::currentIndex() const
{
    return qint64(std::min<quint64>(m_currentLevelOfHistory, quint64(stepCount())));
}

bool QXHistoryManager::lastStepIsForceSave() const
{
    return !m_historyDicts.isEmpty() && m_historyDicts.last().actionName == kQXHistoryForceSaveActionName;
}

void QXHistoryManager::post(const QString& name)
{
    QXNotificationCenter::defaultCenter().post(name, this);
}

// Registration

void QXHistoryManager::registerHistoryWithActionName(
    const QString& actionName, const std::optional<QString>& additionalInfo, bool needProgress)
{
    Q_ASSERT(qxdispatch::isMainThread());
    // Changes made by a restore are never recorded.
    if (m_applyingHistoryLevel)
        return;
    const bool forceSave = actionName == kQXHistoryForceSaveActionName;
    if (disableHistoryRegistration() && !forceSave) {
        // A run of equal actions (a drag, a stroke) stays one step showing the latest detail.
        if (additionalInfo && !m_historyDicts.isEmpty() && m_historyDicts.last().actionName == actionName)
            m_historyDicts.last().additionalInfo = additionalInfo;
        return;
    }

    m_edited = true;
    dropCachedHistorySizes();
    // Taken whether or not a step results, and given back by the finish scheduled at the end; a
    // return added in between would leave registration closed.
    ++m_disableHistoryRegistrationLevel;

    std::optional<QXHistoryStep> step;
    // Example: [A, B, C] at level 3, undone and redone, is [A, B, C, force save] at level 3.
    // Registering D finds 4 == 3 + 1, takes the force-save step out and puts it back as D with the
    // same UUID, so the delegate is not asked to save the state twice.
    if (quint64(stepCount()) == m_currentLevelOfHistory + 1 && lastStepIsForceSave()) {
        // The live state was saved when the history left this level: reuse it.
        const QXHistoryStep forceSaveStep = m_historyDicts.takeLast();
        step
            = QXHistoryStep { forceSaveStep.uuid, forceSaveStep.hash, forceSaveStep.cropInfo, {}, {}, false };
    } else if (const auto delegate = m_delegate.lock()) {
        const QString uuid = qxNewUUIDString();
        auto saved = std::make_shared<std::optional<QVariantMap>>();
        // The answer is read straight after this call, so the delegate has to call back before
        // returning. A later callback writes harmlessly into the shared holder, but no step is
        // recorded and the level stays where it was.
        delegate->historyManagerSaveStateForHistoryWithUUID(
            *this, uuid, [saved](const std::optional<QVariantMap>& state) { *saved = state; });
        if (*saved) {
            step = QXHistoryStep { uuid, {}, {}, {}, {}, false };
            const QVariant crop = (*saved)->value(kQXHistoryStateCropDescriptionKey);
            if (crop.typeId() == QMetaType::QVariantMap)
                step->cropInfo = crop.toMap();
            const QVariant hash = (*saved)->value(kQXHistoryStateHashKey);
            if (hash.isValid() && !hash.isNull())
                step->hash = hash.toString();
        }
    }
    if (step) {
        step->additionalInfo = additionalInfo;
        step->actionName = actionName;
        step->needProgress = needProgress;
        insertRegisteredStep(*step, actionName);
    }
    scheduleFinishRegisterHistory(actionName);
}

// Puts the step at the current level, cuts off what followed it, trims the oldest steps and makes
// the new top the live level. With [A, B, C, D] at level 2, registering X inserts it at index 2,
// drops C and D, and ends as [A, B, X] at level 3.
void QXHistoryManager::insertRegisteredStep(QXHistoryStep step, const QString& actionName)
{
    const qint64 index = currentIndex();
    m_historyDicts.insert(index, std::move(step));
    // Every redo step goes, with its state (unless set aside by temporary mode).
    while (stepCount() - 1 >= index + 1)
        removeStateWithDictionary(m_historyDicts.last());
    // Zero means no limit. Trimming takes steps from the front, so the level is set from the count
    // only afterwards.
    if (m_maxLevelsOfHistory != 0) {
        while (stepCount() > qint64(m_maxLevelsOfHistory))
            removeStateWithDictionary(m_historyDicts.first());
    }
    m_currentLevelOfHistory = stepCount();
    m_levelAwaitsCaller = false;
    resetOneStepHistoryFolder();
    // Trimming can shorten the list to below the level where temporary mode began; that start is
    // then moved to just under the new top, or to 0.
    if (m_temporaryHistoryMode && m_currentLevelOfHistory <= m_temporaryHistoryLevel)
        m_temporaryHistoryLevel = m_currentLevelOfHistory > 0 ? m_currentLevelOfHistory - 1 : 0;
    // A force save stores the live state without being an action, so observers hear nothing of it.
    if (actionName != kQXHistoryForceSaveActionName) {
        post(kQXHistoryManagerRegisterNewStateNotification);
        post(kQXHistoryCurrentLevelDidChangeNotification);
    }
}

void QXHistoryManager::scheduleFinishRegisterHistory(const QString& actionName)
{
    // Registration opens again once the current event is handled and no drag or menu
    // tracks, so a whole drag records one step.
    const std::weak_ptr<int> alive = m_lifetime;
    qxrunloop::performOnNextPass([this, alive, actionName] {
        if (alive.lock())
            finishRegisterHistoryWithActionName(actionName);
    });
}

void QXHistoryManager::finishRegisterHistoryWithActionName(const QString&)
{
    --m_disableHistoryRegistrationLevel;
}

// A counter rather than a flag: calls nest, and each true needs its own false. It shares the count
// with the hold that every registration takes until the next loop pass.
void QXHistoryManager::setDisableHistoryRegistration(bool disable)
{
    if (disable)
        ++m_disableHistoryRegistrationLevel;
    else
        --m_disableHistoryRegistrationLevel;
}

// Does nothing unless the live state is the unsaved top. Registering moves the level past the new
// step, so the level is put back: [A, B] at level 2 becomes [A, B, force save], still at level 2.
void QXHistoryManager::saveCurrentSatateIfNeaded()
{
    if (m_currentLevelOfHistory != quint64(stepCount()) || lastStepIsForceSave())
        return;
    const quint64 level = m_currentLevelOfHistory;
    registerHistoryWithActionName(kQXHistoryForceSaveActionName, std::nullopt, m_showProgressByDefault);
    m_currentLevelOfHistory = level;
}

void QXHistoryManager::resaveCurrentState()
{
    // A level below the step count already has a stored state, which is overwritten under its own
    // UUID; otherwise the live state gets a force-save step.
    const qint64 index = currentIndex();
    if (index < stepCount() && m_currentLevelOfHistory < quint64(stepCount())) {
        dropCachedHistorySizes();
        if (const auto delegate = m_delegate.lock())
            delegate->historyManagerSaveStateForHistoryWithUUID(
                *this, m_historyDicts.at(index).uuid, nullptr);
    } else {
        saveCurrentSatateIfNeaded();
    }
}

void QXHistoryManager::removeRedoSteps()
{
    const qint64 index = currentIndex();
    // The step at the current index stays because it holds the current level's state. With five
    // steps at level 2, indexes 3 and 4 go, and canRedo() is then false since 2 + 1 is not below
    // 3.
    while (stepCount() - 1 >= index + 1)
        removeStateWithDictionary(m_historyDicts.last());
}

// Merges a run of equally named actions at the top into one. [A, B, B, force save] at level 3
// loses the second B and becomes [A, B, force save] at level 2, so one undo takes back both.
void QXHistoryManager::removeLastStatesWithSameLogic()
{
    if (m_currentLevelOfHistory < quint64(stepCount()) && lastStepIsForceSave())
        removeStateWithDictionary(m_historyDicts.last());
    saveCurrentSatateIfNeaded();
    while (stepCount() >= 2 && actionNameOfLevel(stepCount() - 1) == actionNameOfLevel(stepCount() - 2)) {
        const qint64 n = stepCount();
        // When the live level is the top step, the one below it goes so that the live state
        // survives; otherwise the top step itself goes.
        const qint64 removed = m_currentLevelOfHistory == quint64(n - 1) ? n - 2 : n - 1;
        // Steps at or below the start of temporary mode are needed to cancel it, so merging stops
        // there.
        if (m_temporaryHistoryMode && quint64(removed) <= m_temporaryHistoryLevel)
            break;
        removeStateWithDictionary(m_historyDicts.at(removed));
        if (m_currentLevelOfHistory > quint64(stepCount() - 1))
            --m_currentLevelOfHistory;
    }
}

// Step removal

void QXHistoryManager::removeStateWithDictionary(const QXHistoryStep& dictionary)
{
    const QXHistoryStep step = dictionary; // `dictionary` may be an element of the list
    dropCachedHistorySizes();
    writeDeferredStates(); // the delegate reads the state to find the files it alone uses
    // Asked while the step is still listed, because the check looks for it in the list.
    if (canRemoveTemporarySavedDictState(step)) {
        if (const auto delegate = m_delegate.lock())
            delegate->historyManagerRemoveStateForUUID(*this, step.uuid);
    }
    m_historyDicts.removeAll(step);
    if (!isStateUsed(step.uuid))
        m_backgroundStates.remove(step.uuid); // its write, when it ends, takes the file away
}

// In temporary mode a set-aside step keeps its state, since cancelling brings it back. Outside it,
// a set-aside step that is no longer listed may lose its state, unless a listed step with another
// name uses the same UUID, as happens when a force-save step was reused for a new action.
bool QXHistoryManager::canRemoveTemporarySavedDictState(const QXHistoryStep& step) const
{
    const QList<QXHistoryStep> saved = m_savedDictsForTemporaryHistoryMode.value_or(QList<QXHistoryStep> {});
    bool canRemove = m_historyDicts.contains(step);
    if (m_temporaryHistoryMode) {
        if (saved.contains(step))
            canRemove = false;
    } else if (!canRemove && saved.contains(step)) {
        canRemove
            = std::none_of(m_historyDicts.begin(), m_historyDicts.end(), [&](const QXHistoryStep& listed) {
                  return listed.uuid == step.uuid && listed.actionName != step.actionName;
              });
    }
    // A state that a reused "--FORCE SAVE--" step shares with another step stays while
    // that other step needs it.
    return canRemove && !isStateUsedByAnotherStep(step);
}

bool QXHistoryManager::isStateUsedByAnotherStep(const QXHistoryStep& step) const
{
    const auto other
        = [&](const QXHistoryStep& candidate) { return candidate.uuid == step.uuid && !(candidate == step); };
    if (std::any_of(m_historyDicts.begin(), m_historyDicts.end(), other))
        return true;
    if (!m_savedDictsForTemporaryHistoryMode)
        return false;
    return std::any_of(
        m_savedDictsForTemporaryHistoryMode->begin(), m_savedDictsForTemporaryHistoryMode->end(), other);
}

bool QXHistoryManager::isStateUsed(const QString& uuid) const
{
    const auto uses = [&](const QXHistoryStep& step) { return step.uuid == uuid; };
    if (std::any_of(m_historyDicts.begin(), m_historyDicts.end(), uses))
        return true;
    return m_savedDictsForTemporaryHistoryMode
        && std::any_of(
            m_savedDictsForTemporaryHistoryMode->begin(), m_savedDictsForTemporaryHistoryMode->end(), uses);
}

// Levels

void QXHistoryManager::setCurrentLevelOfHistory(quint64 level)
{
    Q_ASSERT(qxdispatch::isMainThread());
    const auto delegate = m_delegate.lock();
    if ((level == m_currentLevelOfHistory && !m_levelAwaitsCaller) || level > quint64(stepCount())
        || m_applyingHistoryLevel || !delegate)
        return;
    m_edited = true;
    resetOneStepHistoryFolder();
    finishResourceWrites(); // the state restored reads its files
    // Looked up before the save below, which can change the list. A level equal to the step count
    // has no stored state, so the delegate then gets no UUID.
    std::optional<QString> uuid;
    if (level < quint64(stepCount()))
        uuid = m_historyDicts.at(qint64(level)).uuid;
    // Must come before the applying flag is set, because registration returns at once while that
    // flag is on and the live state would be lost to redo.
    saveCurrentSatateIfNeaded();

    m_applyingHistoryLevel = true;
    auto restored = std::make_shared<std::optional<QVariantMap>>();
    delegate->historyManagerRestoreStateForUUID(
        *this, uuid, [restored](const std::optional<QVariantMap>& state) { *restored = state; });
    m_applyingHistoryLevel = false;
    // A failed restore leaves the document as it was, so the level stays too.
    if (*restored) {
        m_currentLevelOfHistory = level;
        m_levelAwaitsCaller = false;
    } else
        QXLOG(QStringLiteral("Can't apply level of history %1").arg(qint64(level)));
    // Posted after a failed restore too, with the level unchanged.
    post(kQXHistoryCurrentLevelDidChangeNotification);
}

void QXHistoryManager::undo()
{
    if (canUndo())
        setCurrentLevelOfHistory(m_currentLevelOfHistory - 1);
}

void QXHistoryManager::redo()
{
    if (canRedo())
        setCurrentLevelOfHistory(m_currentLevelOfHistory + 1);
}

bool QXHistoryManager::canUndo() const
{
    return m_userInteractionsEnabled && m_currentLevelOfHistory > 0;
}

bool QXHistoryManager::canRedo() const
{
    // The top step holds a state and not an action to repeat: with four steps, level 2 can redo to
    // 3, but level 3 cannot go on.
    return m_userInteractionsEnabled && m_currentLevelOfHistory + 1 < quint64(stepCount());
}

quint64 QXHistoryManager::levelsOfHistory() const
{
    if (!m_userInteractionsEnabled)
        return 1;
    const quint64 n = quint64(stepCount());
    // Counts the starting level as well. [A, B, C] at level 3 gives 4 because the live state is
    // not in the list; after an undo the force-save step is, and the count of 4 stands.
    return m_currentLevelOfHistory < n ? n : m_currentLevelOfHistory + 1;
}

void QXHistoryManager::setLastSavedLevel(quint64 level)
{
    if (level == m_lastSavedLevel)
        return;
    m_lastSavedLevel = level;
    post(kQXHistoryLastSavedLevelDidChangeNotification);
}

void QXHistoryManager::applyHistoryWithNewHistoryDictsArray(const QList<QXHistoryStep>& steps)
{
    m_historyDicts = steps;
    // The last step of a taken list stands for the live state, so it loses its action name and can
    // be reused by the next registration.
    if (!m_historyDicts.isEmpty())
        m_historyDicts.last().actionName = kQXHistoryForceSaveActionName;
    dropCachedHistorySizes();
    // The caller sets the level; until then the top stored level stands in, and no level
    // change returns early.
    m_currentLevelOfHistory = m_historyDicts.isEmpty() ? 0 : quint64(stepCount() - 1);
    m_levelAwaitsCaller = true;
}

bool QXHistoryManager::edited() const
{
    return m_edited && !m_historyDicts.isEmpty() && m_levelOfHistoryNeededToApply == kQXHistoryUnsetLevel;
}

// Names

std::optional<QString> QXHistoryManager::unlocalizedActionNameOfLevel(quint64 level) const
{
    if (level == 0)
        return m_firstHistoryStepName;
    if (level > quint64(stepCount()))
        return std::nullopt;
    // Level n is the result of the action at index n - 1, hence the shift; level 0 has no action
    // and uses the first step name.
    return m_historyDicts.at(qint64(level) - 1).actionName;
}

std::optional<QString> QXHistoryManager::additionalInfoOfLevel(quint64 level) const
{
    if (level == 0 || level > quint64(stepCount()))
        return std::nullopt;
    return m_historyDicts.at(qint64(level) - 1).additionalInfo;
}

namespace {

std::optional<QString> withInfo(const std::optional<QString>& name, const std::optional<QString>& info)
{
    if (!name || !info)
        return name;
    // The two-argument form of arg() fills both places in one pass, so a "%2" inside the name is
    // left as text.
    return QStringLiteral("%1 %2").arg(*name, *info);
}

} // namespace

std::optional<QString> QXHistoryManager::undoActionName() const
{
    if (!canUndo())
        return std::nullopt;
    return withInfo(
        actionNameOfLevel(m_currentLevelOfHistory), additionalInfoOfLevel(m_currentLevelOfHistory));
}

std::optional<QString> QXHistoryManager::redoActionName() const
{
    if (!canRedo())
        return std::nullopt;
    const quint64 level = m_currentLevelOfHistory + 1;
    return withInfo(actionNameOfLevel(level), additionalInfoOfLevel(level));
}

// Temporary mode

void QXHistoryManager::startTemporaryHistoryMode()
{
    if (m_temporaryHistoryMode)
        cancelTemporaryHistory();
    const qint64 index = currentIndex();
    // Copies the steps from the current level on; they also stay listed until a trial action cuts
    // them off. At the unsaved top there is nothing to set aside.
    if (index < stepCount())
        m_savedDictsForTemporaryHistoryMode = m_historyDicts.mid(index);
    m_temporaryHistoryMode = true;
    m_temporaryHistoryLevel = quint64(index);
}

void QXHistoryManager::cancelTemporaryHistory()
{
    if (!m_temporaryHistoryMode)
        return;
    m_temporaryHistoryMode = false;
    const quint64 level = m_temporaryHistoryLevel;
    if (m_currentLevelOfHistory > level) {
        setCurrentLevelOfHistory(level);
        if (m_currentLevelOfHistory != level) {
            // The document still shows the trial: keep its steps rather than a history
            // that no longer matches the document.
            QXLOG(QStringLiteral("Can't take back the temporary history: level %1 was not restored")
                      .arg(qint64(level)));
            applyTemporaryHistory();
            return;
        }
    }
    // From the starting level up, the list is swapped for the set-aside steps. Starting at level 2
    // with C and a force save set aside, [A, B, X, Y] becomes [A, B, C, force save] again.
    QList<QXHistoryStep> takenOut;
    while (stepCount() >= 1 && quint64(stepCount() - 1) >= level)
        takenOut.prepend(m_historyDicts.takeLast());
    m_historyDicts.append(m_savedDictsForTemporaryHistoryMode.value_or(QList<QXHistoryStep> {}));
    m_savedDictsForTemporaryHistoryMode.reset();
    dropCachedHistorySizes();
    // The set-aside steps are back, so only the trial states go.
    QStringList removed;
    const auto delegate = m_delegate.lock();
    for (const QXHistoryStep& step : std::as_const(takenOut)) {
        // A trial step may share its UUID with a step just put back, or with another trial step;
        // the first must keep its state and the second is removed once.
        if (!delegate || isStateUsed(step.uuid) || removed.contains(step.uuid))
            continue;
        removed.append(step.uuid);
        delegate->historyManagerRemoveStateForUUID(*this, step.uuid);
    }
}

void QXHistoryManager::applyTemporaryHistory()
{
    // Has to be off before the loop, since set-aside states are protected while the mode is on.
    // The set-aside list is cleared only after it, because the removal checks still read it.
    m_temporaryHistoryMode = false;
    if (m_savedDictsForTemporaryHistoryMode) {
        const QList<QXHistoryStep> saved = *m_savedDictsForTemporaryHistoryMode;
        for (const QXHistoryStep& step : saved)
            removeStateWithDictionary(step);
    }
    m_savedDictsForTemporaryHistoryMode.reset();
}

void QXHistoryManager::applyTemporaryAndRemoveSameLogicSteps(bool removeSameLogicSteps)
{
    const quint64 level = m_temporaryHistoryLevel;
    if (removeSameLogicSteps && m_currentLevelOfHistory > level) {
        // Leaves the step at the starting level on top, as it holds the state from before the
        // trial. From level 2 with [A, B, X, Y] at level 4, Y goes and the document returns to
        // level 2 through X.
        while (quint64(stepCount()) > level + 1)
            removeStateWithDictionary(m_historyDicts.last());
        setCurrentLevelOfHistory(level);
        // After a failed restore the live document is the top of what is left.
        m_currentLevelOfHistory = std::min<quint64>(m_currentLevelOfHistory, quint64(stepCount()));
    }
    applyTemporaryHistory();
}
