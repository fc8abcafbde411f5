// Kind, pixel size and resolution of a picture file from its header, for
// placing it into a document at a percentage of its natural size.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct PictureInfo {
    QString extension;    // "png" or "bmp"
    QString contentType;  // "image/png", ...
    int width = 0;        // pixels
    int height = 0;
    double dpiX = 96;     // 96 when the file states none
    double dpiY = 96;
};

// nullopt for anything but a PNG or BMP picture with a size (the program's
// own charts are BMP).
std::optional<PictureInfo> ReadPictureInfo(const QByteArray &bytes);
