#pragma once

#include <QString>

// Keys of an image-properties dictionary (QXImageSource::properties()): the pixel
// size and orientation at the top, an EXIF and a TIFF sub-dictionary below.
namespace qximageproperty {

inline const QString PixelWidth = QStringLiteral("PixelWidth");
inline const QString PixelHeight = QStringLiteral("PixelHeight");
inline const QString Orientation = QStringLiteral("Orientation");
inline const QString Depth = QStringLiteral("Depth");
// "RGB", "Gray", "CMYK" or "Lab", from the file's own header.
inline const QString ColorModel = QStringLiteral("ColorModel");
inline const QString ColorModelRGB = QStringLiteral("RGB");
inline const QString ColorModelGray = QStringLiteral("Gray");
inline const QString ColorModelCMYK = QStringLiteral("CMYK");
inline const QString ColorModelLab = QStringLiteral("Lab");
inline const QString ExifDictionary = QStringLiteral("{Exif}");
// Written by the export options, read by the image writer.
inline const QString LossyCompressionQuality = QStringLiteral("kCGImageDestinationLossyCompressionQuality");
inline const QString DPIWidth = QStringLiteral("DPIWidth");
inline const QString DPIHeight = QStringLiteral("DPIHeight");
inline const QString TIFFDictionary = QStringLiteral("{TIFF}");
inline const QString ExifAuxDictionary = QStringLiteral("{ExifAux}");
inline const QString GPSDictionary = QStringLiteral("{GPS}");
// Inside "{Exif}".
inline const QString ExifDateTimeOriginal = QStringLiteral("DateTimeOriginal");
inline const QString ExifColorSpace = QStringLiteral("ColorSpace");
// Inside "{ExifAux}".
inline const QString ExifAuxLensModel = QStringLiteral("LensModel");
// Inside "{GPS}".
inline const QString GPSLatitude = QStringLiteral("Latitude");
inline const QString GPSLongitude = QStringLiteral("Longitude");
// Inside "{TIFF}".
inline const QString TIFFOrientation = QStringLiteral("Orientation");
inline const QString TIFFDateTime = QStringLiteral("DateTime");
inline const QString TIFFCompression = QStringLiteral("Compression");
inline const QString TIFFXResolution = QStringLiteral("XResolution");
inline const QString TIFFYResolution = QStringLiteral("YResolution");
inline const QString TIFFResolutionUnit = QStringLiteral("ResolutionUnit");
inline const QString TIFFMake = QStringLiteral("Make");
inline const QString TIFFModel = QStringLiteral("Model");

} // namespace qximageproperty
