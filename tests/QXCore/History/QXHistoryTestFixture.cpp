/*
 * Drives a history manager through a test processor and reads back its steps, state files and
 * notifications. Both objects are built afresh for each test, so the document starts at 0. edit,
 * undo and redo end in nextPass, so registration is open again before a test takes its next
 * action.
 */
#include "QXHistoryTestFixture.h"

#include "tests/common/TestSupport.h"

#include "Platform/QXNotificationCenter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

void QXHistoryTestFixture::SetUp()
{
    // Has to be owned by a shared_ptr, because setHistoryManager gives the manager a weak pointer
    // to it.
    processor = std::make_shared<QXTestHistoryProcessor>();
    history = std::make_unique<QXHistoryManager>();
    processor->setHistoryManager(*history);
    processor->document.insert(QStringLiteral("Value"), 0);
    const void* sender = history.get();
    m_observer = QXNotificationCenter::defaultCenter().addObserver(QString(), sender,
        [this](const QXNotification& notification) { m_notifications.append(notification.name); });
}

void QXHistoryTestFixture::TearDown()
{
    // Goes first, since the observer's callback writes into this fixture.
    QXNotificationCenter::defaultCenter().removeObserver(m_observer);
    nextPass();
    history.reset();
}

void QXHistoryTestFixture::nextPass()
{
    // A timeout marks the test as failed but leaves just this function; the caller carries on.
    ASSERT_TRUE(testsupport::waitUntil([this] { return !history->disableHistoryRegistration(); }));
}

void QXHistoryTestFixture::edit(const QString& name, const std::optional<QString>& info)
{
    nextPass();
    // Registering comes before the change so that the saved state is the old one: the first edit
    // stores 0, then writes 1. editCount does not go back on undo, so edits don't repeat a value
    // within a test.
    history->registerHistoryWithActionName(name, info);
    processor->document.insert(QStringLiteral("Value"), ++editCount);
    nextPass();
}

void QXHistoryTestFixture::undo()
{
    history->undo();
    nextPass();
}

void QXHistoryTestFixture::redo()
{
    history->redo();
    nextPass();
}

int QXHistoryTestFixture::documentValue() const
{
    return processor->document.value(QStringLiteral("Value")).toInt();
}

QStringList QXHistoryTestFixture::stepNames() const
{
    QStringList names;
    for (const QXHistoryStep& step : history->historyDictsArray())
        names.append(step.actionName.value_or(QStringLiteral("<none>")));
    return names;
}

QStringList QXHistoryTestFixture::stateFiles() const
{
    return QDir(history->historyPath()).entryList({ QStringLiteral("*.state") }, QDir::Files, QDir::Name);
}

bool QXHistoryTestFixture::stateExists(const QString& uuid) const
{
    return QFile::exists(history->historyPath() + QLatin1Char('/') + uuid + QStringLiteral(".state"));
}

QMap<QString, QByteArray> QXHistoryTestFixture::snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that can't be opened is left out of the map.
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

QStringList QXHistoryTestFixture::takeNotifications()
{
    QStringList taken;
    taken.swap(m_notifications);
    return taken;
}
