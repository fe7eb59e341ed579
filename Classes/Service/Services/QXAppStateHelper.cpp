/*
 * Keeps panel flags as one keyed map, loaded from the plist once and then served from memory; each
 * change updates both the cached map and the file.
 */
#include "QXAppStateHelper.h"

#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUserDefaults.h"

QString QXAppStateHelper::panelsPlistPath()
{
    return qxfile::containerDirectory() + "/" + PanelsFileName;
}

const QVariantMap& QXAppStateHelper::savedPanelsState()
{
    // A file that yields no map is cached as empty, so the disk is read once per helper.
    if (!m_saved) {
        const auto value = QXPropertyList::readFile(panelsPlistPath());
        m_saved = value && value->typeId() == QMetaType::QVariantMap ? value->toMap() : QVariantMap {};
    }
    return *m_saved;
}

bool QXAppStateHelper::panelStateForKey(const QString& key)
{
    const QVariantMap& saved = savedPanelsState();
    if (saved.contains(key))
        return saved.value(key).toBool();
    const QVariant fromDefaults = QXUserDefaults::standard().value(key);
    if (fromDefaults.isValid())
        return fromDefaults.toBool();
    return true;
}

bool QXAppStateHelper::singleViewModeValue()
{
    // Without a stored false, panelStateForKey could fall through to its final true.
    if (!savedPanelsState().contains(kQXSingleViewModeKey))
        updateSingleViewModeValue(false);
    return panelStateForKey(kQXSingleViewModeKey);
}

void QXAppStateHelper::setPanelState(bool value, const QString& key)
{
    QVariantMap updated = savedPanelsState();
    updated.insert(key, value);
    m_saved = updated;
    QXPropertyList::writeFile(panelsPlistPath(), updated);
}
