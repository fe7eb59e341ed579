/*
 * Builds analytics events and sends them while analytics is on. An event is put together from up
 * to three sources, in falling priority: the caller's label, the shared appearance object of its
 * key, and the key's dictionary in the bundled configuration. The configuration and the appearance
 * objects are shared by the whole process, with a mutex for each store.
 */
#include "Classes/Document/Periphery/Analytics/QXTrackUserAction.h"

#include "Frameworks/QXServices/QXAnalytics.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXUserDefaults.h"

#include <QHash>

#include <mutex>

namespace {

// Read once it could be read; a missing file is tried again at the next event.
QVariantMap configuration()
{
    static std::mutex mutex;
    static QVariantMap loaded;
    std::lock_guard lock(mutex);
    // An empty dictionary counts as not loaded, so it too is read again at the next event.
    if (loaded.isEmpty()) {
        if (const auto value = QXBundle::appBundle().dictionaryFromPlistNamed(QXTrackUserAction::ConfigurationName))
            loaded = *value;
    }
    return loaded;
}

struct Appearances {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<QXTrackUserAction>> byKey;
};

Appearances& appearances()
{
    static Appearances shared;
    return shared;
}

// Tests for null, not for empty: an empty but non-null string still wins over the fallback. The
// result refers to one of the arguments, so it must be copied within the same expression, as
// eventKeyed does.
const QString& firstSet(const QString& preferred, const QString& fallback) { return preferred.isNull() ? fallback : preferred; }

} // namespace

QXTrackUserAction::QXTrackUserAction(const QString& displayName, const QString& screen, const QString& category,
                                     const QString& action, const QString& label)
    : m_displayName(displayName), m_screen(screen), m_category(category), m_action(action), m_label(label)
{
}

std::shared_ptr<QXTrackUserAction> QXTrackUserAction::eventKeyed(const QString& key, const QString& label)
{
    const QVariant entryValue = configuration().value(key);
    if (entryValue.typeId() != QMetaType::QVariantMap)
        return nullptr;
    const QVariantMap entry = entryValue.toMap();
    const auto appearance = appearanceForEventKeyed(key);
    const QString screen = firstSet(appearance->screen(), entry.value(ScreenKey).toString());
    const QString category = firstSet(appearance->category(), entry.value(CategoryKey).toString());
    const QString action = firstSet(appearance->action(), entry.value(ActionKey).toString());
    const QString chosenLabel = firstSet(label, firstSet(appearance->label(), entry.value(LabelKey).toString()));
    // The key becomes the display name, which lets a finished event lead back to its appearance
    // object.
    return std::make_shared<QXTrackUserAction>(key, screen, category, action, chosenLabel);
}

std::shared_ptr<QXTrackUserAction> QXTrackUserAction::appearanceForEventKeyed(const QString& key)
{
    if (key.isEmpty())
        return nullptr;
    Appearances& shared = appearances();
    std::lock_guard lock(shared.mutex);
    // A new key first gets a null pointer here and its object right below. That object's fields
    // are null strings, so the configuration shows through until a setter is called.
    auto& appearance = shared.byKey[key];
    if (!appearance)
        appearance = std::make_shared<QXTrackUserAction>(key, QString(), QString(), QString(), QString());
    return appearance;
}

// The display name is not among the fields; fire hands it over separately.
QVariantMap QXTrackUserAction::fields() const
{
    return { { QStringLiteral("screen"), m_screen },
             { QStringLiteral("category"), m_category },
             { QStringLiteral("action"), m_action },
             { QStringLiteral("label"), m_label } };
}

bool QXTrackUserAction::isAnalyticsEnabled() { return QXUserDefaults::standard().boolForKey(AnalyticsEnabledDefaultsKey); }

// The flag is read at firing, not at making, so an event made while analytics was off is sent if
// it is on by then.
void QXTrackUserAction::fire() const
{
    if (isAnalyticsEnabled())
        QXAnalytics::send(m_displayName, fields());
}
