/*
 * Turns a QImage into the bytes of one of six file formats and, on request, puts them on disk.
 * encode() matches the type, settles the bit depth and hands the image to that format's encoder,
 * which returns nothing on failure. Every encoded result except a PDF then goes through
 * withSourceMetadata(), which copies a source file's metadata into the finished bytes.
 * writeToFile() calls encode() first and turns to the path only when it holds all the bytes. Calls
 * share no state beyond constant tables.
 */
#include "QXCore/Services/ImageIO/QXImageDestination.h"

#include "Platform/QXFileManager.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "ravx/io/JpegCodec.h"
#include "ravx/io/TiffEncoder.h"
#include "ravx/metadata/MetadataReader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QtEndian>

#include <exiv2/exiv2.hpp>
#include <openjpeg.h>
#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

namespace key = qximageproperty;

// Puts code and text under the class's error domain. `error` may be null here, since the public
// methods default it to that, and is handed on as it is.
void fail(QXError* error, qint64 code, const QString& text)
{
    QXError::assign(error, QXError(QXImageDestination::ErrorDomain, code, text));
}

// A missing, non-numeric or non-finite entry gives 0.85; the rest is clamped, so 1.7 becomes 1 and
// -0.2 becomes 0. The finite test has to come first, because NaN passes through std::clamp
// unchanged.
double quality(const QVariantMap& properties)
{
    bool ok = false;
    const double value = properties.value(key::LossyCompressionQuality).toDouble(&ok);
    return ok && std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.85;
}

// Tests bits per pixel, not per channel: RGBX64 has 4 × 16 = 64, the usual 8-bit formats 24 or 32.
bool isSixteenBit(const QImage& image)
{
    return image.depth() == 64;
}

// An explicit 8 or 16 wins. Anything else, including a missing entry that reads as 0, follows the
// image: asking for 12 with an RGB888 image gives 8.
int depthFor(const QImage& image, const QVariantMap& properties)
{
    const qint64 asked = properties.value(key::Depth).toLongLong();
    if (asked == 8 || asked == 16)
        return int(asked);
    return isSixteenBit(image) ? 16 : 8;
}

// The pixels as 8-bit RGB or 16-bit RGBX, keeping the colour space.
QImage plain(const QImage& image, int depth)
{
    // The encoders index pixels by this choice, three samples a pixel at 8 bits and four at 16.
    // Another format here needs matching strides in encodeTIFF, encodeJPEG2000 and encodePSD.
    return image.convertToFormat(depth == 16 ? QImage::Format_RGBX64 : QImage::Format_RGB888);
}

// Without a valid colour space the result is empty. encodePSD and withICCColourBox then leave the
// profile out, and the JPEG and TIFF encoders get a zero length.
QByteArray iccProfile(const QImage& image)
{
    return image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray();
}

// Keeps the numbers in the unit they came in and converts only on request: 118.11 per centimetre
// reads as 118.11 × 2.54, about 300 dpi. Zero stands for no resolution given.
struct Resolution {
    double x = 0, y = 0;
    int unit = 2; // 2 per inch, 3 per centimetre
    double dpiX() const { return unit == 3 ? x * 2.54 : x; }
    double dpiY() const { return unit == 3 ? y * 2.54 : y; }
};

// The "{TIFF}" entries count only for TIFF output, and there an x resolution hides the top-level
// DPI values altogether. A missing y takes the value of x in both cases. The top-level values are
// per inch, so the unit stays 2.
Resolution resolutionOf(const QVariantMap& properties, bool tiff)
{
    Resolution resolution;
    const QVariantMap tiffDictionary = properties.value(key::TIFFDictionary).toMap();
    if (tiff && tiffDictionary.contains(key::TIFFXResolution)) {
        resolution.x = tiffDictionary.value(key::TIFFXResolution).toDouble();
        resolution.y = tiffDictionary.value(key::TIFFYResolution, resolution.x).toDouble();
        // Any unit other than 3 is treated as per inch, including TIFF's 1, which means no
        // absolute unit.
        const int unit = tiffDictionary.value(key::TIFFResolutionUnit, 2).toInt();
        resolution.unit = unit == 3 ? 3 : 2;
        return resolution;
    }
    resolution.x = properties.value(key::DPIWidth).toDouble();
    resolution.y = properties.value(key::DPIHeight, resolution.x).toDouble();
    return resolution;
}

// An inch is 0.0254 m, so 300 dpi gives 300 / 0.0254 = 11811.02, stored as 11811. Unless both
// values are positive the image keeps the density it already has.
void setDotsPerMeter(QImage& image, const Resolution& resolution)
{
    if (resolution.dpiX() > 0 && resolution.dpiY() > 0) {
        image.setDotsPerMeterX(int(std::lround(resolution.dpiX() / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(resolution.dpiY() / 0.0254)));
    }
}

// A negative quality leaves the writer's own default in place. encode() passes -1 for PNG, which
// is lossless, so no picture quality is lost by that.
std::optional<QByteArray> viaQImageWriter(QImage image, const char* format, int qualityPercent)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (qualityPercent >= 0)
        writer.setQuality(qualityPercent);
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

// The engine's encoder, in bands on every core: the same header, tables and coefficients
// as Qt's writer, so the file decodes to the same pixels.
std::optional<QByteArray> encodeJPEG(const QImage& rgb888, int qualityPercent)
{
    const QByteArray icc = iccProfile(rgb888);
    ravx::JpegEncodeOptions options;
    options.quality = qualityPercent;
    // Undoes setDotsPerMeter(): 11811 × 0.0254 = 299.9994, which rounds to 300. Plain truncation
    // would store 299.
    options.dotsPerInchX = int(std::lround(rgb888.dotsPerMeterX() * 0.0254));
    options.dotsPerInchY = int(std::lround(rgb888.dotsPerMeterY() * 0.0254));
    // The options get a raw pointer into `icc`, so the array is kept as a named local that lives
    // until encodeJpeg() has returned.
    options.iccProfile = { reinterpret_cast<const uint8_t*>(icc.constData()), size_t(icc.size()) };
    // The stride is passed beside the width because QImage pads lines to four bytes: 5 RGB888
    // pixels take 15 bytes in a line of 16.
    const std::vector<uint8_t> file = ravx::encodeJpeg(rgb888.constBits(), size_t(rgb888.bytesPerLine()),
                                                       rgb888.width(), rgb888.height(), options);
    if (file.empty())
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
}

// Strips compressed on every core (ravx::encodeTiff), in memory.
std::optional<QByteArray> encodeTIFF(const QImage& source, int depth, const QVariantMap& properties)
{
    const QImage image = plain(source, depth);
    const QVariantMap tiffDictionary = properties.value(key::TIFFDictionary).toMap();
    ravx::TiffEncodeOptions options;
    options.compression = tiffDictionary.value(key::TIFFCompression, 1).toInt();
    // Only LZW and the two Deflate codes pass. Any other value, such as an unreadable entry that
    // becomes 0, is written uncompressed and does not fail the export.
    if (options.compression != COMPRESSION_LZW && options.compression != COMPRESSION_ADOBE_DEFLATE
        && options.compression != COMPRESSION_DEFLATE)
        options.compression = COMPRESSION_NONE;
    const Resolution resolution = resolutionOf(properties, true);
    // The numbers go out in their own unit, without conversion to dpi, and a y that is not
    // positive borrows x. Without a positive x the defaults of the options stand.
    if (resolution.x > 0) {
        options.xResolution = float(resolution.x);
        options.yResolution = float(resolution.y > 0 ? resolution.y : resolution.x);
        options.resolutionUnit = resolution.unit;
    }
    const QByteArray icc = iccProfile(image);
    options.iccProfile = {reinterpret_cast<const uint8_t*>(icc.constData()), size_t(icc.size())};
    // RGB888 holds three samples a pixel, RGBX64 four (the fourth is padding).
    const std::vector<uint8_t> file = ravx::encodeTiff(image.constBits(), size_t(image.bytesPerLine()), image.width(),
                                                       image.height(), depth, depth == 16 ? 4 : 3, options);
    if (file.empty())
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
}

// OpenJPEG writes through callbacks and seeks back to fill in box lengths.
struct MemoryStream {
    // As long as the furthest position reached. The callbacks below grow it before or as they move
    // forward, so a later write always has its starting point inside the buffer or at its end.
    QByteArray bytes;
    qint64 position = 0;
};

// Grows the buffer only when the write passes its end: 20 bytes at position 10 of a 25-byte buffer
// make it 30. After a seek back the bytes are overwritten in place and those behind them stay.
// Returning `size` reports that everything was taken.
OPJ_SIZE_T writeStream(void* buffer, OPJ_SIZE_T size, void* data)
{
    auto* stream = static_cast<MemoryStream*>(data);
    const qint64 end = stream->position + qint64(size);
    if (end > stream->bytes.size())
        stream->bytes.resize(end);
    std::memcpy(stream->bytes.data() + stream->position, buffer, size);
    stream->position = end;
    return size;
}

// Moves relative to the current position and extends the buffer over a gap, so that a following
// write continues from there.
OPJ_OFF_T skipStream(OPJ_OFF_T count, void* data)
{
    auto* stream = static_cast<MemoryStream*>(data);
    stream->position += count;
    if (stream->position > stream->bytes.size())
        stream->bytes.resize(stream->position);
    return count;
}

// Moves to an absolute position, unlike skipStream(). A negative one is refused before the state
// changes.
OPJ_BOOL seekStream(OPJ_OFF_T position, void* data)
{
    auto* stream = static_cast<MemoryStream*>(data);
    if (position < 0)
        return OPJ_FALSE;
    stream->position = position;
    if (stream->position > stream->bytes.size())
        stream->bytes.resize(stream->position);
    return OPJ_TRUE;
}

// Swallows OpenJPEG's messages; failures are noticed through the return values of its calls.
void quiet(const char*, void*) {}

// Exchanges four bytes for four, so nothing behind them moves.
void putBigEndian32(QByteArray& bytes, qsizetype at, quint32 value)
{
    char big[4];
    qToBigEndian(value, big);
    bytes.replace(at, 4, QByteArray(big, 4));
}

// The JP2 file with its header's colour box ("colr") replaced by one that
// carries the ICC profile (method 2); unchanged when the boxes are not as written.
QByteArray withICCColourBox(const QByteArray& file, const QByteArray& icc)
{
    if (icc.isEmpty())
        return file;
    // Reads a box header: a big-endian length that counts the header itself, then a four-letter
    // type. Lengths below 8 are refused, which covers JP2's special values 0 (up to the end of the
    // file) and 1 (a 64-bit length follows), as are boxes that run past the file. The minimum of 8
    // also guarantees that both loops below move forward.
    const auto boxAt = [&](qsizetype at, quint32& length, QByteArray& type) {
        if (at + 8 > file.size())
            return false;
        length = qFromBigEndian<quint32>(file.constData() + at);
        type = file.mid(at + 4, 4);
        return length >= 8 && at + qsizetype(length) <= file.size();
    };
    for (qsizetype at = 0; at < file.size();) {
        quint32 length = 0;
        QByteArray type;
        if (!boxAt(at, length, type))
            return file;
        if (type == "jp2h") {
            // The "jp2h" box holds other boxes, which begin after its own 8-byte header.
            for (qsizetype inner = at + 8; inner < at + qsizetype(length);) {
                quint32 innerLength = 0;
                QByteArray innerType;
                if (!boxAt(inner, innerLength, innerType))
                    return file;
                if (innerType == "colr") {
                    QByteArray colour;
                    char big[4];
                    // Eight bytes of header, three for method, precedence and approximation, then
                    // the profile: 3144 bytes of ICC data make a box of 3155.
                    qToBigEndian(quint32(8 + 3 + icc.size()), big);
                    colour.append(big, 4);
                    colour += "colr";
                    colour.append(char(2)).append(char(0)).append(char(0));
                    colour += icc;
                    QByteArray rewritten = file;
                    rewritten.replace(inner, innerLength, colour);
                    // The enclosing box has to change by as much as its child, or readers would
                    // look for the next box in the wrong place. With a "jp2h" of 45 bytes and a
                    // "colr" of 15 growing to 3155, the new length is 45 - 15 + 3155 = 3185. The
                    // length field lies before the replaced part, so `at` still points to it.
                    putBigEndian32(rewritten, at, quint32(qsizetype(length) - qsizetype(innerLength) + colour.size()));
                    return rewritten;
                }
                inner += innerLength;
            }
            return file;
        }
        at += length;
    }
    return file;
}

// Works from 16-bit samples whatever depth the properties ask for. The OpenJPEG objects are held
// by unique_ptr with their own destroy functions, so each early return frees them.
std::optional<QByteArray> encodeJPEG2000(const QImage& source, double lossyQuality)
{
    const QImage image = plain(source, 16);
    const int width = image.width(), height = image.height();
    opj_image_cmptparm_t components[3];
    std::memset(components, 0, sizeof(components));
    for (auto& component : components) {
        component.dx = component.dy = 1;
        component.w = OPJ_UINT32(width);
        component.h = OPJ_UINT32(height);
        component.prec = 16;
        component.sgnd = 0;
    }
    opj_image_t* raw = opj_image_create(3, components, OPJ_CLRSPC_SRGB);
    if (!raw)
        return std::nullopt;
    std::unique_ptr<opj_image_t, void (*)(opj_image_t*)> picture(raw, opj_image_destroy);
    // opj_image_create() sets up the components only, so the picture's area is given here; x1 and
    // y1 are exclusive.
    picture->x0 = picture->y0 = 0;
    picture->x1 = OPJ_UINT32(width);
    picture->y1 = OPJ_UINT32(height);
    // Turns interleaved RGBX into three packed planes and leaves out the fourth sample. At width
    // 100 the green of pixel x = 2, y = 1 moves from sample 2 × 4 + 1 = 9 of its line to
    // comps[1].data[102].
    for (int y = 0; y < height; ++y) {
        const auto* pixels = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                picture->comps[c].data[size_t(y) * size_t(width) + size_t(x)] = pixels[size_t(x) * 4 + size_t(c)];
    }
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
    // Full quality is lossless; below it a compression ratio grows to 50:1.
    const bool lossless = lossyQuality >= 0.999;
    parameters.irreversible = lossless ? 0 : 1;
    // The number is a compression ratio, and 0 means no limit, which goes with the reversible
    // transform chosen above. The default quality 0.85 gives 1 + 0.15 × 49 = 8.35, about an eighth
    // of the raw size.
    parameters.tcp_rates[0] = lossless ? 0.0f : float(1.0 + (1.0 - lossyQuality) * 49.0);
    std::unique_ptr<opj_codec_t, void (*)(opj_codec_t*)> codec(opj_create_compress(OPJ_CODEC_JP2), opj_destroy_codec);
    if (!codec)
        return std::nullopt;
    opj_set_error_handler(codec.get(), quiet, nullptr);
    opj_set_warning_handler(codec.get(), quiet, nullptr);
    opj_set_info_handler(codec.get(), quiet, nullptr);
    if (!opj_setup_encoder(codec.get(), &parameters, picture.get()))
        return std::nullopt;
    // Declared before the stream that points to it, so it is destroyed after it.
    MemoryStream memory;
    std::unique_ptr<opj_stream_t, void (*)(opj_stream_t*)> stream(opj_stream_create(1 << 16, OPJ_FALSE),
                                                                  opj_stream_destroy);
    if (!stream)
        return std::nullopt;
    // The null free function leaves `memory` to this function; the stream must not release a local
    // variable.
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    opj_stream_set_write_function(stream.get(), writeStream);
    opj_stream_set_skip_function(stream.get(), skipStream);
    opj_stream_set_seek_function(stream.get(), seekStream);
    // The calls must run in this order, and || stops at the first failure. The bytes are complete
    // only after opj_end_compress(), which finishes the file.
    if (!opj_start_compress(codec.get(), picture.get(), stream.get()) || !opj_encode(codec.get(), stream.get())
        || !opj_end_compress(codec.get(), stream.get()))
        return std::nullopt;
    // The library's encoder cannot carry an ICC profile here, so its colour box is rewritten.
    return withICCColourBox(memory.bytes, iccProfile(image));
}

// PSD numbers are big-endian on every platform, so the value is converted and not copied from
// memory.
void appendBigEndian16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

void appendBigEndian32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// Appends one image resource block. The stored length is the true data size, and the padding byte
// that keeps blocks at even offsets is not counted: 3 bytes of data store the length 3 and take up
// 4.
void appendResource(QByteArray& resources, quint16 id, const QByteArray& data)
{
    resources += "8BIM";
    appendBigEndian16(resources, id);
    resources.append(2, '\0'); // empty name, padded to even
    appendBigEndian32(resources, quint32(data.size()));
    resources += data;
    if (data.size() % 2)
        resources.append('\0');
}

// A flattened one-layer document: header, no colour table, the ICC and resolution
// resources, no layers, then the raw planes.
std::optional<QByteArray> encodePSD(const QImage& source, int depth, const QVariantMap& properties)
{
    const QImage image = plain(source, depth);
    const quint32 width = quint32(image.width()), height = quint32(image.height());
    if (width > 300000 || height > 300000)
        return std::nullopt;
    QByteArray out;
    out += "8BPS";
    appendBigEndian16(out, 1);
    out.append(6, '\0');
    // Three channels at either depth, since the padding sample of RGBX64 is not written.
    appendBigEndian16(out, 3);
    appendBigEndian32(out, height);
    appendBigEndian32(out, width);
    appendBigEndian16(out, quint16(depth));
    appendBigEndian16(out, 3); // RGB
    appendBigEndian32(out, 0);

    QByteArray resources;
    const QByteArray icc = iccProfile(image);
    if (!icc.isEmpty())
        appendResource(resources, 1039, icc);
    const Resolution resolution = resolutionOf(properties, false);
    if (resolution.dpiX() > 0) {
        QByteArray info;
        // Resolutions are 16.16 fixed point, so 300 dpi is stored as 300 × 65536 = 19660800.
        appendBigEndian32(info, quint32(std::lround(resolution.dpiX() * 65536.0)));
        appendBigEndian16(info, 1);
        appendBigEndian16(info, 1);
        appendBigEndian32(info, quint32(std::lround(resolution.dpiY() * 65536.0)));
        appendBigEndian16(info, 1);
        appendBigEndian16(info, 1);
        appendResource(resources, 1005, info);
    }
    // The section's length precedes its content, which is why the resources are gathered in their
    // own array first.
    appendBigEndian32(out, quint32(resources.size()));
    out += resources;
    appendBigEndian32(out, 0); // no layer and mask information
    appendBigEndian16(out, 0); // raw image data

    const int bytesPerSample = depth / 8;
    // Samples are appended one by one, so the space is reserved up front: 4000 × 3000 pixels at 16
    // bits need 72,000,000 bytes after the headers.
    out.reserve(out.size() + qsizetype(width) * qsizetype(height) * 3 * bytesPerSample);
    // The file holds whole planes, all red, then all green, then all blue, so the channel has to
    // be the outermost loop.
    for (int c = 0; c < 3; ++c) {
        for (quint32 y = 0; y < height; ++y) {
            if (depth == 16) {
                const auto* pixels = reinterpret_cast<const quint16*>(image.constScanLine(int(y)));
                for (quint32 x = 0; x < width; ++x)
                    appendBigEndian16(out, pixels[size_t(x) * 4 + size_t(c)]);
            } else {
                const uchar* pixels = image.constScanLine(int(y));
                for (quint32 x = 0; x < width; ++x)
                    out.append(char(pixels[size_t(x) * 3 + size_t(c)]));
            }
        }
    }
    return out;
}

std::optional<QByteArray> encodePDF(const QImage& image, const QVariantMap& properties)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const Resolution resolution = resolutionOf(properties, false);
    // Without a resolution, 72 dpi makes one pixel one point.
    const int dpi = resolution.dpiX() > 0 ? int(std::lround(resolution.dpiX())) : 72;
    QPdfWriter writer(&buffer);
    writer.setResolution(dpi);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The page is sized so that one pixel is one device dot, and the image drawn at its pixel size
    // fills it: 3000 pixels at 300 dpi give 3000 × 72 / 300 = 720 points, or 10 inches.
    writer.setPageSize(QPageSize(QSizeF(image.width() * 72.0 / dpi, image.height() * 72.0 / dpi), QPageSize::Point));
    QPainter painter;
    if (!painter.begin(&writer))
        return std::nullopt;
    painter.drawImage(QRect(0, 0, image.width(), image.height()), image);
    // Ending the painter completes the document in the buffer; before that `bytes` is not a whole
    // PDF.
    painter.end();
    return bytes;
}

// Picks out the tags that describe how the source stored its pixels, its size and its resolution,
// which would contradict the newly encoded file. Thumbnail tags go as a group: rfind() with
// position 0 matches only at the start of the key.
bool isStructuralTag(const std::string& keyName)
{
    static const char* const structural[] = {
        "Exif.Image.ImageWidth", "Exif.Image.ImageLength", "Exif.Image.BitsPerSample", "Exif.Image.Compression",
        "Exif.Image.PhotometricInterpretation", "Exif.Image.StripOffsets", "Exif.Image.SamplesPerPixel",
        "Exif.Image.RowsPerStrip", "Exif.Image.StripByteCounts", "Exif.Image.PlanarConfiguration",
        "Exif.Image.TileWidth", "Exif.Image.TileLength", "Exif.Image.TileOffsets", "Exif.Image.TileByteCounts",
        "Exif.Image.SubIFDs", "Exif.Image.Predictor", "Exif.Image.InterColorProfile", "Exif.Image.XResolution",
        "Exif.Image.YResolution", "Exif.Image.ResolutionUnit", "Exif.Image.JPEGInterchangeFormat",
        "Exif.Image.JPEGInterchangeFormatLength", "Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension"};
    for (const char* name : structural)
        if (keyName == name)
            return true;
    return keyName.rfind("Exif.Thumbnail.", 0) == 0;
}

} // namespace

// The new file's own structure and resolution stay. Unreadable sources add nothing.
QByteArray QXImageDestination::withSourceMetadata(const QByteArray& encoded, const QString& sourcePath,
                                                  bool keepExifColorSpace)
{
    if (sourcePath.isEmpty() || !QFileInfo(sourcePath).isFile())
        return encoded;
    try {
        ravx::prepareExiv2();
        auto source = Exiv2::ImageFactory::open(QFile::encodeName(sourcePath).toStdString());
        source->readMetadata();
        Exiv2::ExifData exif;
        for (const Exiv2::Exifdatum& datum : source->exifData())
            if (!isStructuralTag(datum.key())
                && (keepExifColorSpace || datum.key() != "Exif.Photo.ColorSpace"))
                exif.add(datum);
        // The written picture counts as upright, so a turned source's orientation must not be
        // applied to it again. A source that left no EXIF entries gets none here. The uint16_t
        // cast makes Exiv2 store a SHORT, as this tag requires; a plain int would become a LONG.
        if (exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")) != exif.end() || !exif.empty())
            exif["Exif.Image.Orientation"] = uint16_t(1);
        Exiv2::XmpData xmp = source->xmpData();
        // Changed only where present, so an XMP packet without an orientation does not gain one.
        if (xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")) != xmp.end())
            xmp["Xmp.tiff.Orientation"] = "1";
        auto target = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(encoded.constData()),
                                                long(encoded.size()));
        // The target is read before its EXIF, IPTC and XMP sets are replaced as wholes; only
        // writeMetadata() then puts them into the file image.
        target->readMetadata();
        target->setExifData(exif);
        target->setIptcData(source->iptcData());
        target->setXmpData(xmp);
        target->writeMetadata();
        Exiv2::BasicIo& io = target->io();
        // read() starts at the current position, so without the rewind part of the file could be
        // missing.
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(long(io.size()));
        // QByteArray copies the data, which `written` frees on return.
        return QByteArray(reinterpret_cast<const char*>(written.pData_), qsizetype(written.size_));
    } catch (const Exiv2::Error&) {
        // An Exiv2 error while reading the source or rewriting the target costs only the metadata;
        // the encoded picture is still delivered.
        return encoded;
    }
}

// Built on the first call and kept, so the reference stays valid. A type added here also needs a
// readable name, an extension and a branch in encode().
const QStringList& QXImageDestination::saveTypes()
{
    static const QStringList types{TypeJPEG, TypePNG, TypeTIFF, TypeJPEG2000, TypePhotoshop, TypePDF};
    return types;
}

// Unknown types are passed over, so names and `types` match by index only when each type is a
// known one.
QStringList QXImageDestination::readableSaveTypesForSaveTypes(const QStringList& types)
{
    QStringList names;
    for (const QString& type : types) {
        if (type == TypeJPEG)
            names << QStringLiteral("JPEG");
        else if (type == TypePNG)
            names << QStringLiteral("PNG");
        else if (type == TypeTIFF)
            names << QStringLiteral("TIFF");
        else if (type == TypeJPEG2000)
            names << QStringLiteral("JPEG 2000");
        else if (type == TypePhotoshop)
            names << QStringLiteral("Photoshop");
        else if (type == TypePDF)
            names << QStringLiteral("PDF");
    }
    return names;
}

// An unknown type gives an empty string, which targetForTypedPath() takes as a sign to add no
// extension.
QString QXImageDestination::fileExtensionForType(const QString& type)
{
    static const QMap<QString, QString> extensions{{TypeJPEG, QStringLiteral("jpg")},   {TypePNG, QStringLiteral("png")},
                                                   {TypeTIFF, QStringLiteral("tiff")},  {TypeJPEG2000, QStringLiteral("jp2")},
                                                   {TypePhotoshop, QStringLiteral("psd")}, {TypePDF, QStringLiteral("pdf")}};
    return extensions.value(type);
}

QString QXImageDestination::typeForFileName(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix.isEmpty())
        return {};
    // The extension table holds one spelling per type, so the second spellings "jpeg" and "tif"
    // are caught before the search.
    if (suffix == QLatin1String("jpeg"))
        return TypeJPEG;
    if (suffix == QLatin1String("tif"))
        return TypeTIFF;
    for (const QString& type : saveTypes())
        if (fileExtensionForType(type) == suffix)
            return type;
    return {};
}

// With TIFF chosen, "shot.PNG" stays as typed and becomes a PNG, while "shot.v2" becomes
// "shot.v2.tiff", because "v2" names no written type. An empty path, or a chosen type without an
// extension, leaves the path unchanged.
QXImageDestination::Target QXImageDestination::targetForTypedPath(const QString& path, const QString& chosenType)
{
    if (const QString typed = typeForFileName(path); !typed.isEmpty())
        return { path, typed };
    const QString extension = fileExtensionForType(chosenType);
    return { extension.isEmpty() || path.isEmpty() ? path : path + u'.' + extension, chosenType };
}

std::optional<QByteArray> QXImageDestination::encode(const QImage& image, const QString& requestedType,
                                                     const QVariantMap& properties, const QString& metadataSourcePath,
                                                     QXError* error)
{
    // Type identifiers compare without regard to case.
    QString type = requestedType;
    // The known spelling replaces the caller's because the comparisons below are exact. An
    // unmatched type stays as given and ends in the UnknownType branch.
    for (const QString& known : saveTypes())
        if (known.compare(requestedType, Qt::CaseInsensitive) == 0)
            type = known;
    if (image.isNull()) {
        fail(error, NoImage, QStringLiteral("There is no image to write."));
        return std::nullopt;
    }
    const int depth = depthFor(image, properties);
    std::optional<QByteArray> bytes;
    if (type == TypeJPEG) {
        // JPEG output is 8-bit here, so the requested depth is not used. The density is set on the
        // pixels because encodeJPEG() reads it from there.
        QImage pixels = plain(image, 8);
        setDotsPerMeter(pixels, resolutionOf(properties, false));
        bytes = encodeJPEG(pixels, int(std::lround(quality(properties) * 100)));
    } else if (type == TypePNG) {
        QImage pixels = plain(image, depth);
        setDotsPerMeter(pixels, resolutionOf(properties, false));
        bytes = viaQImageWriter(pixels, "png", -1);
    } else if (type == TypeTIFF) {
        bytes = encodeTIFF(image, depth, properties);
    } else if (type == TypeJPEG2000) {
        bytes = encodeJPEG2000(image, quality(properties));
    } else if (type == TypePhotoshop) {
        bytes = encodePSD(image, depth, properties);
    } else if (type == TypePDF) {
        bytes = encodePDF(image, properties);
        if (bytes)
            return bytes; // a PDF carries no EXIF
    } else {
        fail(error, UnknownType, QStringLiteral("Images cannot be written as \"%1\".").arg(type));
        return std::nullopt;
    }
    if (!bytes) {
        fail(error, EncodingFailed, QStringLiteral("The image could not be encoded."));
        return std::nullopt;
    }
    // Properties whose "{Exif}" leaves out the colour space say the new pixels' space is
    // not the source's: the copied EXIF then carries none.
    const QVariant exif = properties.value(qximageproperty::ExifDictionary);
    // The type test is needed for an absent entry: toMap() alone would turn it into an empty map,
    // and the colour space would be dropped there too.
    const bool keepColorSpace = exif.typeId() != QMetaType::QVariantMap
        || exif.toMap().contains(qximageproperty::ExifColorSpace);
    return withSourceMetadata(*bytes, metadataSourcePath, keepColorSpace);
}

bool QXImageDestination::writeToFile(const QImage& image, const QString& path, const QString& type,
                                     const QVariantMap& properties, const QString& metadataSourcePath, QXError* error)
{
    if (path.isEmpty()) {
        fail(error, WriteFailed, QStringLiteral("There is no file to write to."));
        return false;
    }
    // On failure encode() has already filled in `error`, so its reason is passed on without being
    // replaced by WriteFailed.
    const std::optional<QByteArray> bytes = encode(image, type, properties, metadataSourcePath, error);
    if (!bytes)
        return false;
    if (!qxfile::atomicWrite(path, *bytes)) {
        fail(error, WriteFailed, QStringLiteral("\"%1\" could not be written.").arg(QFileInfo(path).fileName()));
        return false;
    }
    return true;
}
