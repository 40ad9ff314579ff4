#include "demo_state.h"

#include "file_identity.h"
#include "file_system.h"

#include "atomic_output.h"
#include "emulated_adapter.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Layout, little-endian: magic, format version, flash chip id, ROM length, save length,
// the ROM (flash array, file order), the save memory, then the CRC32 of all before it.
constexpr char kMagic[8] = {'Q', 'R', 'N', 'D', 'E', 'M', 'O', '\n'};
constexpr uint32_t kFormatVersion = 1;
constexpr int kFixedPart = 8 + 4 + 4 + 4 + 4;
constexpr uint32_t kMaxRom = 16u << 20;  // the bank space
constexpr uint32_t kMaxSave = 1u << 20;

// The chip the demo cartridge carries (sim's load_demo); the only one the demo programs use,
// since the public interface does not tell which chip a cartridge holds.
constexpr uint8_t kDemoChip[4] = {0x20, 0x20, 0x56, 0x56};

void put_u32(QByteArray &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(v >> (8 * i) & 0xFF));
}

uint32_t get_u32(const QByteArray &in, int at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(in[at + i])) << (8 * i);
    return v;
}

uint32_t crc_of(const QByteArray &bytes, int n)
{
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(n)));
}

bool damaged(const QString &path, const char *why, QString *error)
{
    *error = QStringLiteral("the demo state file %1 is damaged (%2); delete it to start again from the demo cartridge")
                 .arg(path, QLatin1String(why));
    return false;
}

} // namespace

QString demo_state_path()
{
    return QString::fromLocal8Bit(qgetenv("QUORIN_DEMO_STATE"));
}

QString demo_state_lock_path(const QString &path) { return path + QStringLiteral(".lock"); }

bool lock_demo_state(const QString &path, QString *error)
{
    const QString lock = demo_state_lock_path(path);
    int fd = -1;
    int number = fsys::open_append(lock.toUtf8().toStdString(), &fd);
    if (number == 0)
        number = fsys::lock_exclusive(fd);
    if (number == 0)
        return true; // the descriptor stays open, and the lock with it, until the program ends
    if (fd >= 0)
        fsys::close_fd(fd);
    if (number == EWOULDBLOCK || number == EAGAIN)
        *error = QStringLiteral("the demo state file %1 is in use by another run; wait for it to end, or point "
                                "QUORIN_DEMO_STATE at another file")
                     .arg(path);
    else
        *error = QStringLiteral("cannot lock the demo state file %1 (%2: %3)").arg(path, lock, system_reason(number));
    return false;
}

bool load_demo_state(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists() && !is_device_name(path))
        return true;
    // Read whole only what can be a state file: a device or a pipe may never end.
    const QFileInfo info(path);
    if (!info.isFile() || is_device_name(path)) {
        *error = QStringLiteral("the demo state file %1 is not a regular file (a folder, device or pipe); point "
                                "QUORIN_DEMO_STATE at a file")
                     .arg(path);
        return false;
    }
    if (info.size() > qint64(kFixedPart) + kMaxRom + kMaxSave + 4)
        return damaged(path, "larger than any demo cartridge", error);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the demo state file %1 (%2); check its permissions")
                     .arg(path, file.errorString());
        return false;
    }
    const QByteArray in = file.readAll();
    if (in.size() < kFixedPart + 4 || std::memcmp(in.constData(), kMagic, sizeof kMagic) != 0)
        return damaged(path, "not a Quorin demo state", error);
    if (get_u32(in, 8) != kFormatVersion)
        return damaged(path, "unknown format version", error);
    uint8_t id[4];
    std::memcpy(id, in.constData() + 12, 4);
    const uint32_t rom_size = get_u32(in, 16);
    const uint32_t save_size = get_u32(in, 20);
    if (rom_size > kMaxRom || save_size > kMaxSave
        || qint64(in.size()) != qint64(kFixedPart) + rom_size + save_size + 4)
        return damaged(path, "wrong length", error);
    const int body = kFixedPart + int(rom_size + save_size);
    if (get_u32(in, body) != crc_of(in, body))
        return damaged(path, "checksum mismatch", error);
    // Only the chip save_demo_state writes: a cartridge of another chip would be saved under
    // the demo chip's id at exit, and that file would then be refused at the next start.
    const sim::FlashChipModel *chip = sim::find_flash_chip(id);
    if (!chip)
        return damaged(path, "unknown flash chip", error);
    if (std::memcmp(id, kDemoChip, sizeof kDemoChip) != 0)
        return damaged(path, "not the demo cartridge's flash chip", error);
    if (chip->capacity != rom_size)
        return damaged(path, "wrong ROM size for the flash chip", error);

    const auto *p = reinterpret_cast<const uint8_t *>(in.constData()) + kFixedPart;
    sim::EmulatedAdapter &a = sim::adapter();
    a.insert_flash(*chip, save_size);
    a.load_flash(std::vector<uint8_t>(p, p + rom_size));
    a.load_sram(std::vector<uint8_t>(p + rom_size, p + rom_size + save_size));
    return true;
}

bool save_demo_state(const QString &path, QString *error)
{
    const sim::EmulatedAdapter &a = sim::adapter();
    const std::vector<uint8_t> rom = a.rom_contents();
    const std::vector<uint8_t> save = a.sram_contents();
    QByteArray out(kMagic, int(sizeof kMagic));
    put_u32(out, kFormatVersion);
    out.append(reinterpret_cast<const char *>(kDemoChip), 4);
    put_u32(out, uint32_t(rom.size()));
    put_u32(out, uint32_t(save.size()));
    out.append(reinterpret_cast<const char *>(rom.data()), int(rom.size()));
    out.append(reinterpret_cast<const char *>(save.data()), int(save.size()));
    put_u32(out, crc_of(out, out.size()));

    QString why;
    if (!write_whole_file(path, out, &why)) {
        *error = QStringLiteral("cannot write the demo state file %1 (%2); check the folder, its permissions and its "
                                "free space")
                     .arg(path, why);
        return false;
    }
    return true;
}
