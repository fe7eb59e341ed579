/*
 * Holds the shooting data of one image as a plain value: each setter stores its argument unchecked
 * and each getter returns what is stored. Nothing ties the fields together, so setters may run in
 * any order, and neither end of the focal or shutter range is checked against the other. The text
 * getters return references into the object, which are good only while it lives.
 */
#pragma once

#include <QString>
#include <QtGlobal>

// The shooting data of an opened image, as panels and tools read it to pick RAW
// settings, noise presets, lens correction and camera profiles. A fresh value holds
// zeros, false and null texts; -1 in a number means the engine had no metadata.
class QXExifInfo {
public:
    double isoSpeed() const { return m_isoSpeed; }
    void setIsoSpeed(double v) { m_isoSpeed = v; }
    double shutterSpeed() const { return m_shutterSpeed; }
    void setShutterSpeed(double v) { m_shutterSpeed = v; }
    double fNumber() const { return m_fNumber; }
    void setFNumber(double v) { m_fNumber = v; }
    double focaleLen() const { return m_focaleLen; }
    void setFocaleLen(double v) { m_focaleLen = v; }
    double ev() const { return m_ev; }
    void setEv(double v) { m_ev = v; }
    double minFocalLen() const { return m_minFocalLen; }
    void setMinFocalLen(double v) { m_minFocalLen = v; }
    double maxFocalLen() const { return m_maxFocalLen; }
    void setMaxFocalLen(double v) { m_maxFocalLen = v; }
    double minShutter() const { return m_minShutter; }
    void setMinShutter(double v) { m_minShutter = v; }
    double maxShutter() const { return m_maxShutter; }
    void setMaxShutter(double v) { m_maxShutter = v; }
    qint64 bitsPerSample() const { return m_bitsPerSample; }
    void setBitsPerSample(qint64 v) { m_bitsPerSample = v; }
    bool isRaw() const { return m_isRaw; }
    void setIsRaw(bool v) { m_isRaw = v; }
    bool isAppleCamera() const { return m_isAppleCamera; }
    void setIsAppleCamera(bool v) { m_isAppleCamera = v; }
    bool isHDR() const { return m_isHDR; }
    void setIsHDR(bool v) { m_isHDR = v; }
    const QString& cameraName() const { return m_cameraName; }
    void setCameraName(const QString& v) { m_cameraName = v; }
    const QString& cameraModel() const { return m_cameraModel; }
    void setCameraModel(const QString& v) { m_cameraModel = v; }
    const QString& extension() const { return m_extension; }
    void setExtension(const QString& v) { m_extension = v; }
    bool lcpAvailable() const { return m_lcpAvailable; }
    void setLcpAvailable(bool v) { m_lcpAvailable = v; }

    // Compares member by member, so a new field joins in without a change here. Doubles are
    // compared exactly, and a NaN makes a value unequal even to its own copy; a null text equals
    // an empty one.
    bool operator==(const QXExifInfo&) const = default;

private:
    // The initialisers are needed: without them a default-made object would hold indeterminate
    // numbers, and comparing it would read them.
    double m_isoSpeed = 0;
    double m_shutterSpeed = 0;
    double m_fNumber = 0;
    double m_focaleLen = 0;
    double m_ev = 0;
    double m_minFocalLen = 0;
    double m_maxFocalLen = 0;
    double m_minShutter = 0;
    double m_maxShutter = 0;
    qint64 m_bitsPerSample = 0;
    bool m_isRaw = false;
    bool m_isAppleCamera = false;
    bool m_isHDR = false;
    QString m_cameraName;
    QString m_cameraModel;
    QString m_extension;
    bool m_lcpAvailable = false;
};
