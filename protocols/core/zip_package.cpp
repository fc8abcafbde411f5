/*
 * Reads a zip archive held in a byte array into a list of named entries, and builds a deflated
 * archive from such a list back into bytes. Both directions go through libzip buffer sources, so
 * no file is involved. ReadZip opens with consistency checks and checks the entry count and the
 * per-entry and total uncompressed sizes before it allocates anything. It then reads each entry in
 * full and probes one byte past its stated size. WriteZip adds the entries in order, closes the
 * archive into its in-memory source and reads the finished bytes back out of that source.
 */
#include "protocols/core/zip_package.h"

#include <zip.h>

#include <memory>

namespace {

// Deleter for Archive: zip_discard closes without writing, so any early return from ReadZip
// releases the archive and the source it owns.
struct ArchiveCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// Closes an open entry when the loop iteration ends, including on each early failure return.
struct FileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

}  // namespace

// With freep 0 the source neither copies nor frees bytes, so bytes must stay alive while the
// archive is open; the archive is discarded before this function returns.
std::optional<std::vector<ZipEntry>> ReadZip(const QByteArray &bytes, QString *error, const ZipLimits &limits)
{
    // The reason is stored only when the caller passed an error pointer; std::nullopt converts to
    // the optional return type.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t *src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &zerr);
    if (!src) {
        zip_error_fini(&zerr);
        return fail(QStringLiteral("kein Zip-Archiv"));
    }
    // ZIP_CHECKCONS makes the open fail on an inconsistent archive. If the open fails, the source
    // still belongs to this code and is freed below; if it succeeds, the archive owns it.
    Archive za(zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &zerr));
    if (!za) {
        zip_source_free(src);
        // ZIP_ER_NOZIP gives the plain message; any other open error gets libzip's own text
        // appended.
        const QString why = zip_error_code_zip(&zerr) == ZIP_ER_NOZIP
                                ? QStringLiteral("kein Zip-Archiv")
                                : QStringLiteral("Zip-Archiv besch\u00E4digt (%1)")
                                      .arg(QString::fromLocal8Bit(zip_error_strerror(&zerr)));
        zip_error_fini(&zerr);
        return fail(why);
    }
    zip_error_fini(&zerr);

    // A negative count is libzip's error value and is rejected together with counts above the
    // limit, so reserve never sees a huge number.
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    if (count < 0 || count > limits.maxEntries)
        return fail(QStringLiteral("zu viele Eintr\u00E4ge im Archiv"));
    std::vector<ZipEntry> entries;
    entries.reserve(size_t(count));
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // Both the size and the name must be reported valid: the size sets the buffer and the name
        // labels the entry and its messages.
        if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
            || !(st.valid & ZIP_STAT_NAME))
            return fail(QStringLiteral("Zip-Archiv besch\u00E4digt"));
        const QString name = QString::fromUtf8(st.name);
        // Comparing against the remaining allowance avoids overflowing total. With a 256 MiB limit
        // and 250 MiB already read, a 10 MiB entry fails because 10 > 6. The first test also stops
        // a huge size from wrapping negative in the qint64 cast.
        if (st.size > zip_uint64_t(limits.maxEntrySize) || qint64(st.size) > limits.maxTotalSize - total)
            return fail(QStringLiteral("Eintrag %1 ist zu gro\u00DF").arg(name));
        total += qint64(st.size);
        ZipEntry entry;
        entry.name = name;
        // The buffer is sized up front so zip_fread writes straight into it.
        entry.data.resize(qsizetype(st.size));
        std::unique_ptr<zip_file_t, FileCloser> f(zip_fopen_index(za.get(), zip_uint64_t(i), 0));
        if (!f)
            return fail(QStringLiteral("Eintrag %1 nicht lesbar").arg(name));
        // Reading past the stated size checks the CRC at the end of the data.
        qint64 got = 0;
        // zip_fread may return fewer bytes than asked for. A zero or negative return before the
        // stated size is reached rejects the entry.
        while (got < qint64(st.size)) {
            const zip_int64_t n = zip_fread(f.get(), entry.data.data() + got, zip_uint64_t(st.size) - got);
            if (n <= 0)
                return fail(QStringLiteral("Eintrag %1 besch\u00E4digt").arg(name));
            got += n;
        }
        char probe;
        // Only a return of 0 is accepted here; an extra byte or an error both reject the entry.
        if (zip_fread(f.get(), &probe, 1) != 0)
            return fail(QStringLiteral("Eintrag %1 besch\u00E4digt").arg(name));
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Every failure message gets a common prefix through fail, which returns an empty array.
QByteArray WriteZip(const std::vector<ZipEntry> &entries, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = QStringLiteral("Zip-Archiv nicht schreibbar: %1").arg(why);
        return QByteArray();
    };
    zip_error_t zerr;
    zip_error_init(&zerr);
    // An empty buffer source that zip_close later fills with the finished archive.
    zip_source_t *src = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!src) {
        zip_error_fini(&zerr);
        return fail(QStringLiteral("kein Speicher"));
    }
    // ZIP_TRUNCATE starts from an empty archive in that source.
    zip_t *za = zip_open_from_source(src, ZIP_TRUNCATE, &zerr);
    if (!za) {
        zip_source_free(src);
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return fail(why);
    }
    zip_error_fini(&zerr);
    zip_source_keep(src);  // read the result back after closing

    // From here src holds an extra reference from zip_source_keep, so every exit below both
    // discards the archive and frees src.
    for (const ZipEntry &e : entries) {
        const QByteArray name = e.name.toUtf8();
        zip_int64_t index;
        // A trailing slash marks a directory entry, which is added without data.
        if (e.name.endsWith(u'/')) {
            index = zip_dir_add(za, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // The data source points into e.data, so the entries must stay unchanged until
            // zip_close reads them.
            zip_source_t *data = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
            if (!data) {
                zip_discard(za);
                zip_source_free(src);
                return fail(e.name);
            }
            index = zip_file_add(za, name.constData(), data, ZIP_FL_ENC_UTF_8);
            // If the add fails, the archive has not taken the data source and it is freed here.
            // Otherwise the entry is set to deflate at the default level (0).
            if (index < 0)
                zip_source_free(data);
            else
                zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
        }
        if (index < 0) {
            const QString why = QString::fromLocal8Bit(zip_strerror(za));
            zip_discard(za);
            zip_source_free(src);
            return fail(QStringLiteral("%1: %2").arg(e.name, why));
        }
    }
    // zip_close writes every entry; on failure the archive stays open and is discarded.
    if (zip_close(za) != 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(za));
        zip_discard(za);
        zip_source_free(src);
        return fail(why);
    }

    QByteArray out;
    zip_stat_t st;
    zip_stat_init(&st);
    // The size comes from stat, and the source must be opened before it can be read.
    if (zip_source_stat(src, &st) != 0 || zip_source_open(src) != 0) {
        zip_source_free(src);
        return fail(QStringLiteral("Ergebnis nicht lesbar"));
    }
    out.resize(qsizetype(st.size));
    const zip_int64_t n = zip_source_read(src, out.data(), st.size);
    zip_source_close(src);
    zip_source_free(src);
    // A short read returns no bytes at all, not a partial archive.
    if (n != zip_int64_t(st.size))
        return fail(QStringLiteral("Ergebnis unvollst\u00E4ndig"));
    return out;
}
