/*
 * Reads the kind, pixel size and resolution from the header bytes of a PNG or BMP picture.
 * ReadPictureInfo chooses a parser by the file's signature. The parser reads big- or little-endian
 * fields at fixed offsets. The result is refused unless both sides are positive. Resolution stays
 * at 96 dpi unless the file states one in pixels per metre.
 */
#include "protocols/core/picture_info.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

uint32_t Be32(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const uint8_t *>(b.constData() + at);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t Le32(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const uint8_t *>(b.constData() + at);
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

uint16_t Le16(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const uint8_t *>(b.constData() + at);
    return uint16_t(p[1] << 8 | p[0]);
}

// Pixels per metre to dots per inch; 0 (unstated) gives the default.
double DpiFromPpm(uint32_t ppm)
{
    // For example, 3780 pixels per metre gives 3780 × 0.0254 = 96.012 dpi.
    return ppm == 0 ? 96.0 : ppm * 0.0254;
}

std::optional<PictureInfo> Png(const QByteArray &b)
{
    // IHDR must be the first chunk: its 4-byte length follows the 8-byte signature, so its type
    // sits at 12, the width at 16 and the height at 20. Width and height are cast straight to int,
    // so a value of 2^31 or more turns negative and ReadPictureInfo refuses it.
    if (b.size() < 33 || b.mid(12, 4) != "IHDR")
        return std::nullopt;
    PictureInfo info{QStringLiteral("png"), QStringLiteral("image/png"), int(Be32(b, 16)), int(Be32(b, 20))};
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the step of
    // 12 + len. The loop condition keeps both the length and the pHYs fields inside the buffer.
    for (qsizetype at = 8; at + 12 <= b.size();) {
        const uint32_t len = Be32(b, at);
        const QByteArray type = b.mid(at + 4, 4);
        // pHYs data holds X and Y per unit followed by a unit byte at data offset 8. The value 1
        // means metre; any other unit leaves 96 dpi.
        if (type == "pHYs" && len >= 9 && at + 8 + 9 <= b.size() && b.at(at + 16) == 1) {
            info.dpiX = DpiFromPpm(Be32(b, at + 8));
            info.dpiY = DpiFromPpm(Be32(b, at + 12));
        }
        // pHYs may only come before IDAT, so the scan stops there. A length larger than the whole
        // buffer ends the walk instead of jumping past its end.
        if (type == "IDAT" || type == "IEND" || len > uint32_t(b.size()))
            break;
        at += 12 + qsizetype(len);
    }
    return info;
}

std::optional<PictureInfo> Bmp(const QByteArray &b)
{
    if (b.size() < 26)
        return std::nullopt;
    PictureInfo info{QStringLiteral("bmp"), QStringLiteral("image/bmp")};
    // The size of the header after the 14-byte file header selects the layout.
    const uint32_t header = Le32(b, 14);
    if (header == 12) {  // OS/2 core header
        info.width = Le16(b, 18);
        info.height = Le16(b, 20);
        return info;
    }
    // Headers of 40 bytes or more share the same layout for width, height and resolution, so newer
    // versions are read through the same fields.
    if (header < 40 || b.size() < 14 + 40)
        return std::nullopt;
    info.width = int32_t(Le32(b, 18));
    // Negative: stored top-down. Taken in 64 bits, so that -2147483648,
    // whose amount no int holds, is refused as a size.
    const int64_t height = std::abs(int64_t(int32_t(Le32(b, 22))));
    if (height > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    info.height = int(height);
    // The horizontal and vertical pixels-per-metre fields at offsets 38 and 42 lie inside the 40
    // bytes checked above.
    info.dpiX = DpiFromPpm(Le32(b, 38));
    info.dpiY = DpiFromPpm(Le32(b, 42));
    return info;
}

}  // namespace

std::optional<PictureInfo> ReadPictureInfo(const QByteArray &bytes)
{
    std::optional<PictureInfo> info;
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        info = Png(bytes);
    else if (bytes.startsWith("BM"))
        info = Bmp(bytes);
    // This also refuses a zero height, a negative BMP width, and any other file, because info
    // stays empty when neither signature matches.
    if (!info || info->width <= 0 || info->height <= 0)
        return std::nullopt;
    return info;
}
