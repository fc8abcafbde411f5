// A zip package held in memory: read whole with bounds, written back whole.
// Nothing is ever extracted to disk.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct ZipEntry {
    QString name;
    QByteArray data;
};

struct ZipLimits {
    qint64 maxEntries = 4096;
    qint64 maxEntrySize = 64ll << 20;   // uncompressed bytes of one entry
    qint64 maxTotalSize = 256ll << 20;  // uncompressed bytes of all entries
};

// The entries in archive order; nullopt with `error` set when the bytes are
// no zip archive, are damaged or exceed the limits.
std::optional<std::vector<ZipEntry>> ReadZip(const QByteArray &bytes, QString *error,
                                             const ZipLimits &limits = ZipLimits());

// A deflated archive of the entries in the given order; empty on failure.
QByteArray WriteZip(const std::vector<ZipEntry> &entries, QString *error);
