#include "zip_lists.h"

#include <QCoreApplication>

#include <unzip.h>

#include <algorithm>
#include <cstring>

namespace {

// minizip reads the archive from memory: it was read once, whole, through the checked
// descriptor, as any list is.
struct MemoryZip {
    const QByteArray *bytes;
    ZPOS64_T at = 0;
};

voidpf ZCALLBACK mem_open(voidpf opaque, const void *, int) { return opaque; }

uLong ZCALLBACK mem_read(voidpf, voidpf stream, void *buf, uLong size)
{
    auto *m = static_cast<MemoryZip *>(stream);
    const ZPOS64_T total = ZPOS64_T(m->bytes->size());
    const ZPOS64_T n = std::min<ZPOS64_T>(size, m->at < total ? total - m->at : 0);
    std::memcpy(buf, m->bytes->constData() + m->at, std::size_t(n));
    m->at += n;
    return uLong(n);
}

uLong ZCALLBACK mem_write(voidpf, voidpf, const void *, uLong) { return 0; }

ZPOS64_T ZCALLBACK mem_tell(voidpf, voidpf stream) { return static_cast<MemoryZip *>(stream)->at; }

long ZCALLBACK mem_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *m = static_cast<MemoryZip *>(stream);
    const ZPOS64_T total = ZPOS64_T(m->bytes->size());
    ZPOS64_T base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = m->at;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = total;
    if (base + offset > total)
        return -1;
    m->at = base + offset;
    return 0;
}

int ZCALLBACK mem_close(voidpf, voidpf) { return 0; }
int ZCALLBACK mem_error(voidpf, voidpf) { return 0; }

bool list_name(const QString &name)
{
    return name.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive)
           || name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
}

QString broken(const char *why)
{
    return QCoreApplication::translate("Gui", why);
}

const char *const kNotZip = QT_TRANSLATE_NOOP("Gui", "not a readable .zip archive");
const char *const kBadMember = QT_TRANSLATE_NOOP("Gui", "a file in the .zip archive cannot be unpacked");

// The member open in `zip`, unpacked; at most `limit` + 1 bytes are taken, so that one that
// says less than it holds cannot fill the memory.
bool unpack(unzFile zip, qint64 limit, QByteArray *out)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    out->clear();
    char chunk[65536];
    int n = 0;
    while ((n = unzReadCurrentFile(zip, chunk, sizeof chunk)) > 0) {
        out->append(chunk, n);
        if (out->size() > limit)
            break;
    }
    const bool crc_ok = unzCloseCurrentFile(zip) == UNZ_OK || out->size() > limit;
    return n >= 0 && crc_ok;
}

} // namespace

bool zip_lists_supported() { return true; }

bool read_zip_lists(const QByteArray &bytes, qint64 max_member, const ZipMemberFn &each, QString *problem)
{
    MemoryZip memory{&bytes};
    zlib_filefunc64_def io = {mem_open, mem_read, mem_write, mem_tell, mem_seek, mem_close, mem_error, &memory};
    unzFile zip = unzOpen2_64("", &io);
    if (!zip) {
        *problem = broken(kNotZip);
        return false;
    }
    bool ok = true;
    for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        char name[1024];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            *problem = broken(kNotZip);
            ok = false;
            break;
        }
        const QString member = QString::fromUtf8(name);
        if (!list_name(member) || member.endsWith(QLatin1Char('/')))
            continue;
        QByteArray text;
        const bool too_large = qint64(info.uncompressed_size) > max_member;
        if (!too_large && !unpack(zip, max_member, &text)) {
            *problem = broken(kBadMember);
            ok = false;
            break;
        }
        const bool over = too_large || text.size() > max_member;
        if (!each(member, over ? QByteArray() : text, over))
            break;
    }
    unzClose(zip);
    return ok;
}
