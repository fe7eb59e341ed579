/*
 * Puts raw temperature and tint values into state files on disk, runs the history's migration over
 * them, and reads back the slider positions it adds. The free functions build white-balance
 * effects and layers and give the expected positions; the fixture caches one image, writes states
 * and hands the migration a measuring function that counts its calls by path. An image has to be
 * copied into the history before the migration runs, since a layer whose image was not cached is
 * left as it was. The last test drops the counting function and has a real DNG measured.
 */
#include "QXHistoryTestFixture.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/Services/History/QXClearHistoryHelper.h"
#include "QXCore/Services/History/QXHistoryStateFile.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"
#include "fixtures/Fixtures.h"

#include "Platform/QXUUID.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

using Keys = QXClearHistoryHelper;
using M = QXHistoryManager;

// An argument of nullopt leaves the record out altogether, while an empty map puts in a record
// that has no value. The migration is tested against both, so keep the two apart.
QVariantMap whiteBalance(std::optional<QVariantMap> temperature, std::optional<QVariantMap> tint)
{
    QVariantMap parameters;
    if (temperature)
        parameters.insert(M::kTemperatureParameterIdentifier, *temperature);
    if (tint)
        parameters.insert(M::kTintParameterIdentifier, *tint);
    return { { QStringLiteral("Identifier"), QStringLiteral("WhiteBalance") },
        { Keys::kParametersKey, parameters } };
}

// The form a record has before migration: a raw value and no position.
QVariantMap record(double value)
{
    return { { M::kParameterValueKey, value } };
}

// An empty `texturePath` leaves the key out, which makes a layer without an image of its own. As a
// sublayer it is then migrated with its parent's image; as a top layer it has nothing to be
// measured by.
QVariantMap layer(const QString& texturePath, const QVariantList& effects, const QVariantList& sublayers = {})
{
    QVariantMap state { { Keys::kEffectsArrayKey, effects }, { Keys::kSubLayersStatesKey, sublayers } };
    if (!texturePath.isEmpty())
        state.insert(Keys::kTexturePathKey, texturePath);
    return state;
}

// The "NormalizedValue" of a record reached by `effect` inside `layerState`.
QVariant normalizedOf(const QVariantMap& layerState, int effect, const QString& identifier)
{
    // Each step falls back to an empty value when a key or index is missing, so a gap anywhere
    // ends in an invalid QVariant. Tests therefore use isValid() to ask whether a position was
    // written.
    return layerState.value(Keys::kEffectsArrayKey)
        .toList()
        .value(effect)
        .toMap()
        .value(Keys::kParametersKey)
        .toMap()
        .value(identifier)
        .toMap()
        .value(M::kParameterNormalizedValueKey);
}

// Takes the expectation from the provider over the range 2000 to 25000, so the tests check that
// the migration agrees with its curve, not what the curve is.
double temperaturePosition(double value, double asShot)
{
    return QXIPEffectsProvider::nonlinearNormalizeValue(value, 2000, 25000, asShot, true);
}

// The same for tint, on a straight scale from -100 to 100 around the as-shot tint.
double tintPosition(double value, double asShot)
{
    return QXIPEffectsProvider::linearNormalizeValue(value, -100, 100, asShot, true);
}

} // namespace

// Keeps the image in a folder outside the history, so that its own path and the path of its copy
// differ and a test can tell which of them was measured.
class HistoryMigration : public QXHistoryTestFixture {
protected:
    void SetUp() override
    {
        QXHistoryTestFixture::SetUp();
        ASSERT_TRUE(outside.isValid());
        source = outside.filePath(QStringLiteral("photo.dng"));
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // No decoder has to accept these bytes: the tests that use this image answer the
        // measurement themselves. They are there to give the cache a file to copy.
        file.write("not measured here");
        // Closed before the copy is made, so that the bytes are in the file and not in QFile's
        // buffer.
        file.close();
        copy = history->updateCacheTextureWithPath(source).value_or(QString());
        ASSERT_FALSE(copy.isEmpty());
    }

    // Writes straight into the history folder without registering a step, so the tests rely on the
    // migration finding states by their files. A failure is reported with EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    QString writeState(const QVariantMap& initial, const QVariantList& layers = {})
    {
        const QString uuid = qxNewUUIDString();
        EXPECT_TRUE(QXHistoryStateFile::write(history->historyPath(), uuid,
            { { Keys::kInitialLayerDictionaryKey, initial }, { Keys::kLayersKey, layers } }));
        return uuid;
    }
    // A state that cannot be read comes back as an empty map, and the look-ups after it then yield
    // invalid values.
    QVariantMap state(const QString& uuid) const
    {
        return QXHistoryStateFile::read(history->historyPath(), uuid).value_or(QVariantMap {});
    }
    QVariantMap initialOf(const QString& uuid) const
    {
        return state(uuid).value(Keys::kInitialLayerDictionaryKey).toMap();
    }
    // The cache's function holds `this`, so a cache must not outlive the fixture. Passing nullopt
    // plays a measurement that fails.
    QXAsShotWhiteBalanceCache countingCache(std::optional<QXAsShotWhiteBalanceCache::Values> values)
    {
        return QXAsShotWhiteBalanceCache([this, values](const QString& path) {
            ++measured[path];
            return values;
        });
    }

    QTemporaryDir outside;
    QString source;
    QString copy;
    QMap<QString, int> measured;
};

// Two states with four temperature records in all, 4500, 7000, 6500 and 6500, share one image and
// must cost one measurement.
TEST_F(HistoryMigration, EachImageIsMeasuredOnceAndEveryLevelGetsItsPosition)
{
    // Has no texture path, so its position can only come from the image of the layer that holds
    // it.
    const QVariantMap sublayer = layer({}, { whiteBalance(record(7000), record(-30)) });
    const QString first = writeState(layer(source, { whiteBalance(record(4500), record(20)) }, { sublayer }),
        { layer(source, { whiteBalance(record(6500), std::nullopt) }) });
    const QString second = writeState(layer(source, { whiteBalance(record(6500), record(20)) }));

    QXAsShotWhiteBalanceCache cache = countingCache(QXAsShotWhiteBalanceCache::Values { 5000, 10 });
    history->migrateToNormalizedTemperatureAndTint(cache);
    // Comparing the whole map also shows that the source's own path was never asked for, just that
    // of the copy.
    EXPECT_EQ(measured, (QMap<QString, int> { { copy, 1 } }));

    const QVariantMap initial = initialOf(first);
    EXPECT_DOUBLE_EQ(normalizedOf(initial, 0, M::kTemperatureParameterIdentifier).toDouble(),
        temperaturePosition(4500, 5000));
    EXPECT_DOUBLE_EQ(normalizedOf(initial, 0, M::kTintParameterIdentifier).toDouble(), tintPosition(20, 10));
    // Sublayers go with the image of their layer.
    const QVariantMap migratedSublayer = initial.value(Keys::kSubLayersStatesKey).toList().value(0).toMap();
    EXPECT_DOUBLE_EQ(normalizedOf(migratedSublayer, 0, M::kTemperatureParameterIdentifier).toDouble(),
        temperaturePosition(7000, 5000));
    const QVariantMap topLayer = state(first).value(Keys::kLayersKey).toList().value(0).toMap();
    EXPECT_DOUBLE_EQ(normalizedOf(topLayer, 0, M::kTemperatureParameterIdentifier).toDouble(),
        temperaturePosition(6500, 5000));
    const double other = normalizedOf(initialOf(second), 0, M::kTemperatureParameterIdentifier).toDouble();
    EXPECT_DOUBLE_EQ(other, temperaturePosition(6500, 5000));
    // Independent of the provider's exact numbers: with the same image, 6500 must lie above 4500.
    EXPECT_GT(other, normalizedOf(initial, 0, M::kTemperatureParameterIdentifier).toDouble());

    // Once is enough: a second run changes nothing and measures nothing.
    const QMap<QString, QByteArray> files = snapshot(history->historyPath());
    measured.clear();
    // Answers with other as-shot values than the first run, so a position worked out anew would
    // show up as changed bytes.
    QXAsShotWhiteBalanceCache again = countingCache(QXAsShotWhiteBalanceCache::Values { 9000, 50 });
    history->migrateToNormalizedTemperatureAndTint(again);
    EXPECT_TRUE(measured.isEmpty());
    EXPECT_EQ(snapshot(history->historyPath()), files);
}

// Covers the records the migration has to pass over, next to ones in the same state that it still
// has to fill in.
TEST_F(HistoryMigration, WhatIsThereOrCannotBeMeasuredStaysAsItIs)
{
    QVariantMap kept = record(6000);
    // Already has a position. It must survive exactly, while the tint beside it, which has none,
    // gets one.
    kept.insert(M::kParameterNormalizedValueKey, 12.5);
    // Neither this layer nor its sublayer names an image, and there is no parent to borrow one
    // from.
    const QVariantMap adjustment = layer({}, { whiteBalance(record(4000), record(5)) },
        { layer({}, { whiteBalance(record(4000), std::nullopt) }) });
    // Names a path that was never copied into the history.
    const QVariantMap uncached
        = layer(outside.filePath(QStringLiteral("elsewhere.dng")), { whiteBalance(record(4000), record(5)) });
    const QVariantMap noValue = layer(source, { whiteBalance(QVariantMap {}, record(-20)) });
    const QString uuid
        = writeState(layer(source,
                         { whiteBalance(kept, record(30)),
                             QVariantMap { { QStringLiteral("Identifier"), QStringLiteral("Other") } } }),
            { adjustment, uncached, noValue });

    QXAsShotWhiteBalanceCache cache = countingCache(QXAsShotWhiteBalanceCache::Values { 5000, 0 });
    history->migrateToNormalizedTemperatureAndTint(cache);
    const QVariantMap initial = initialOf(uuid);
    EXPECT_EQ(normalizedOf(initial, 0, M::kTemperatureParameterIdentifier).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(normalizedOf(initial, 0, M::kTintParameterIdentifier).toDouble(), tintPosition(30, 0));
    EXPECT_EQ(initial.value(Keys::kEffectsArrayKey).toList().value(1).toMap(),
        (QVariantMap { { QStringLiteral("Identifier"), QStringLiteral("Other") } }));
    const QVariantList layers = state(uuid).value(Keys::kLayersKey).toList();
    // Stops the test here if a layer was lost, because the at() calls below need all three.
    ASSERT_EQ(layers.size(), 3);
    // Whole maps are compared, so not even an empty key may be added.
    EXPECT_EQ(layers.at(0).toMap(), adjustment);
    EXPECT_EQ(layers.at(1).toMap(), uncached);
    // A record without "Value" gets no position; its partner does.
    EXPECT_FALSE(normalizedOf(layers.at(2).toMap(), 0, M::kTemperatureParameterIdentifier).isValid());
    EXPECT_DOUBLE_EQ(
        normalizedOf(layers.at(2).toMap(), 0, M::kTintParameterIdentifier).toDouble(), tintPosition(-20, 0));
}

// Two states use the same image, so the second would trigger a new measurement if the failure of
// the first were not remembered.
TEST_F(HistoryMigration, AFailedMeasurementAddsNothingAndIsNotRepeated)
{
    const QString first = writeState(layer(source, { whiteBalance(record(4500), record(20)) }));
    const QString second = writeState(layer(source, { whiteBalance(record(3000), record(20)) }));
    // Named like a state but unreadable as one. The migration must get past it and leave its bytes
    // alone.
    QFile garbage(history->historyPath() + QLatin1Char('/') + qxNewUUIDString() + QStringLiteral(".state"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a property list");
    garbage.close();

    QXAsShotWhiteBalanceCache cache = countingCache(std::nullopt);
    history->migrateToNormalizedTemperatureAndTint(cache);
    EXPECT_EQ(measured, (QMap<QString, int> { { copy, 1 } }));
    for (const QString& uuid : { first, second }) {
        EXPECT_FALSE(normalizedOf(initialOf(uuid), 0, M::kTemperatureParameterIdentifier).isValid());
        EXPECT_FALSE(normalizedOf(initialOf(uuid), 0, M::kTintParameterIdentifier).isValid());
    }
    QFile kept(garbage.fileName());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("not a property list"));
}

TEST_F(HistoryMigration, EdgeAsShotValuesGiveNoNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 13500 is the middle of the range, (2000 + 25000) / 2. An as-shot value at either end leaves
    // a side of zero width, where dividing by the width would give NaN or infinity. The last two
    // rows lie outside the ranges or are not numbers at all.
    const QXAsShotWhiteBalanceCache::Values cases[] { { 13500, 100 }, { 2000, -100 }, { 25000, 0 },
        { 0, 1000 }, { 1e9f, nan }, { nan, -1e9f } };
    for (const auto& asShot : cases) {
        SCOPED_TRACE(testing::Message() << asShot.temperature << " / " << asShot.tint);
        const QString uuid = writeState(
            layer(source, { whiteBalance(record(4500), record(20)), whiteBalance(record(0), record(-100)) }));
        QXAsShotWhiteBalanceCache cache = countingCache(asShot);
        history->migrateToNormalizedTemperatureAndTint(cache);
        const QVariantMap initial = initialOf(uuid);
        for (int effect : { 0, 1 }) {
            for (const QString& identifier :
                { M::kTemperatureParameterIdentifier, M::kTintParameterIdentifier }) {
                const QVariant position = normalizedOf(initial, effect, identifier);
                // Checked first because an invalid QVariant converts to 0, which is finite and
                // would pass the next line.
                ASSERT_TRUE(position.isValid()) << identifier.toStdString();
                EXPECT_TRUE(std::isfinite(position.toDouble())) << identifier.toStdString();
            }
        }
        // Lets the next as-shot pair run over its own state alone.
        QXHistoryStateFile::remove(history->historyPath(), uuid);
    }
}

TEST_F(HistoryMigration, ARawImageIsMeasuredFromItsFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dng = folder.filePath(QStringLiteral("shot.dng"));
    fixtures::DngOptions options;
    options.asShotNeutral = { 0.5, 1.0, 0.8 };
    ASSERT_TRUE(fixtures::writeDng(dng.toStdString(), 32, 24, fixtures::gradient(32, 24), options));
    float temperature = 0, tint = 0;
    // The values read here are stored as the layer's own, so value and as-shot agree and both
    // positions should come out at 0.
    ASSERT_TRUE(QXImageUtils::getTemperature(&temperature, &tint, dng));
    const QString cached = history->updateCacheTextureWithPath(dng).value_or(QString());
    ASSERT_FALSE(cached.isEmpty());
    const QString uuid = writeState(layer(dng, { whiteBalance(record(temperature), record(tint)) }));

    // Called without a cache, so the real measurement reads the file.
    history->migrateToNormalizedTemperatureAndTint();
    // The image's own white balance sits in the middle of both sliders.
    EXPECT_NEAR(normalizedOf(initialOf(uuid), 0, M::kTemperatureParameterIdentifier).toDouble(), 0, 1e-3);
    EXPECT_NEAR(normalizedOf(initialOf(uuid), 0, M::kTintParameterIdentifier).toDouble(), 0, 1e-3);
}
