#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// Content hashes of dictionaries: the dictionary is written as an XML property
// list, whose keys are always in sorted order, and the MD5 of those bytes is
// taken. Equal dictionaries therefore hash equally in every run, whatever
// order their entries were inserted in; the hashes are stored with the
// history, so this form must not change.

// The XML property-list bytes of the dictionary; empty when it holds a value
// that a property list cannot carry.
QByteArray plistSerialization(const QVariantMap& dictionary);

// The MD5 digest of the bytes as 32 lower-case hexadecimal digits.
QString md5(const QByteArray& data);
