/*
 * Answers developer settings from a JSON file that is read on demand and then kept in memory, with
 * a mutex around the cached content.
 */
#include "Classes/Document/Periphery/Debug/QXDevelopSettingsManager.h"

#include "Frameworks/QXServices/QXAssistant.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

QXDevelopSettingsManager& QXDevelopSettingsManager::sharedInstance()
{
    static QXDevelopSettingsManager shared;
    return shared;
}

QVariantMap QXDevelopSettingsManager::jsonContent()
{
    std::lock_guard lock(m_mutex);
    // The optional separates "not read yet" from "read and empty": a file holding {} is kept and
    // not read again.
    if (!m_content) {
        QFile file(QDir(QXAssistant::qxAppContainerPath()).filePath(SettingsFileName));
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonDocument json = QJsonDocument::fromJson(file.readAll());
            if (json.isObject())
                m_content = json.object().toVariantMap();
        }
    }
    return m_content.value_or(QVariantMap());
}

// A missing file or key yields an invalid QVariant, which reads as false.
bool QXDevelopSettingsManager::showDebugWindow() { return jsonContent().value(ShowDebugWindowKey).toBool(); }

void QXDevelopSettingsManager::resetForTesting()
{
    std::lock_guard lock(m_mutex);
    m_content.reset();
}
