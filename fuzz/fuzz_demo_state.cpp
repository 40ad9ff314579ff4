// load_demo_state on a file made from the input, over the emulated adapter.
//
// Input byte 0: bit 0 builds the file from fields (see build()), else the rest is the file
// as it stands; bit 1 stores a fresh CRC32 at the end; bit 7 writes no file at all.
//
// Invariants: a missing file loads as "nothing to do" and changes nothing; otherwise the file
// loads exactly when a plain reading of the layout accepts it (magic, version 1, lengths
// within the bank space and save maximum and adding up to the file's size, CRC32, the demo
// cartridge's chip at its capacity). A refused file gives a message naming it and leaves the cartridge
// as it was; a loaded one puts its ROM and save on the cartridge byte for byte, and what
// save_demo_state then writes loads back to the same cartridge.

#include "fuzz_support.h"

#include "demo_state.h"
#include "emulated_adapter.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr char kMagic[8] = {'Q', 'R', 'N', 'D', 'E', 'M', 'O', '\n'};
constexpr int kFixed = 24;
constexpr uint32_t kMaxRom = 16u << 20;
constexpr uint32_t kMaxSave = 1u << 20;

uint32_t u32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void put_u32(QByteArray &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(v >> (8 * i) & 0xFF));
}

uint32_t crc_of(const QByteArray &b, int n)
{
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef *>(b.constData()), uInt(n)));
}

void seal(QByteArray &file)
{
    if (file.size() < 4)
        return;
    const int body = file.size() - 4;
    const uint32_t crc = crc_of(file, body);
    for (int i = 0; i < 4; ++i)
        file[body + i] = char(crc >> (8 * i) & 0xFF);
}

// Fields: version (1 byte, 0 meaning 1), chip id (4), ROM length (4), save length (4), a
// length change (1 byte, signed: bytes added to or cut from the end), then the pattern the
// ROM and save are filled with, repeated (0x5A when there is none). A length beyond its
// maximum is written one byte past it, which the loader must refuse just the same.
QByteArray build(const uint8_t *p, std::size_t n)
{
    uint8_t head[14] = {};
    std::memcpy(head, p, n < sizeof head ? n : sizeof head);
    const uint8_t *pattern = n > sizeof head ? p + sizeof head : nullptr;
    const std::size_t pattern_size = n > sizeof head ? n - sizeof head : 0;
    const uint32_t rom = u32(head + 5);
    const uint32_t save = u32(head + 9);
    QByteArray file(kMagic, int(sizeof kMagic));
    put_u32(file, head[0] == 0 ? 1u : head[0]);
    file.append(reinterpret_cast<const char *>(head + 1), 4);
    put_u32(file, rom);
    put_u32(file, save);
    const uint32_t body = (rom > kMaxRom ? kMaxRom + 1 : rom) + (save > kMaxSave ? kMaxSave + 1 : save);
    const int start = file.size();
    file.resize(start + int(body));
    // The pattern repeated, copied in doubling runs: byte by byte, a 16 MiB body would take
    // seconds under the sanitizers.
    char *out = file.data() + start;
    std::size_t filled = std::min<std::size_t>(pattern_size, body);
    if (filled)
        std::memcpy(out, pattern, filled);
    else
        std::memset(out, 0x5A, body);
    while (filled && filled < body) {
        const std::size_t run = std::min<std::size_t>(filled, body - filled);
        std::memcpy(out + filled, out, run);
        filled += run;
    }
    file.append(4, '\0');
    const int change = int8_t(head[13]);
    if (change > 0)
        file.append(change, char(0xA5));
    else if (change < 0)
        file.chop(-change < file.size() ? -change : file.size());
    return file;
}

// The layout as written down, read without the loader's code.
const sim::FlashChipModel *accepted(const QByteArray &file)
{
    const auto *b = reinterpret_cast<const uint8_t *>(file.constData());
    const qint64 size = file.size();
    if (size < kFixed + 4 || std::memcmp(b, kMagic, sizeof kMagic) != 0 || u32(b + 8) != 1)
        return nullptr;
    const uint32_t rom = u32(b + 16);
    const uint32_t save = u32(b + 20);
    if (rom > kMaxRom || save > kMaxSave || size != qint64(kFixed) + rom + save + 4)
        return nullptr;
    if (u32(b + size - 4) != crc_of(file, int(size - 4)))
        return nullptr;
    // The demo cartridge's chip, the one id save_demo_state writes, at its capacity.
    const uint8_t demo_chip[4] = {0x20, 0x20, 0x56, 0x56};
    const sim::FlashChipModel *chip = sim::find_flash_chip(b + 12);
    return chip && std::memcmp(b + 12, demo_chip, 4) == 0 && chip->capacity == rom ? chip : nullptr;
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
    QString saved;
    std::vector<uint8_t> rom;
    std::vector<uint8_t> save;

    Fixture() : path(dir.filePath(QStringLiteral("demo.state"))), saved(dir.filePath(QStringLiteral("saved.state")))
    {
        rom.resize(0x10000);
        save.resize(64);
        for (std::size_t i = 0; i < rom.size(); ++i)
            rom[i] = uint8_t(i * 7 + (i >> 8));
        for (std::size_t i = 0; i < save.size(); ++i)
            save[i] = uint8_t(0xC0 + i);
    }

    // A small cartridge none of the state files can hold, so any change shows.
    void restore()
    {
        sim::EmulatedAdapter &a = sim::adapter();
        a.insert_mask_rom(rom, uint32_t(save.size()));
        a.load_sram(save);
    }

    bool unchanged() const
    {
        const sim::EmulatedAdapter &a = sim::adapter();
        return a.rom_contents() == rom && a.sram_contents() == save;
    }
};

bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static Fixture fx;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    fx.restore();
    QFile::remove(fx.path);
    QString error;
    if (mode & 0x80) {
        FUZZ_CHECK(load_demo_state(fx.path, &error));
        FUZZ_CHECK(fx.unchanged());
        return 0;
    }
    QByteArray file = (mode & 1) ? build(data + 1, size - 1)
                                 : QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1));
    if (mode & 2)
        seal(file);
    FUZZ_CHECK(write(fx.path, file));

    const sim::FlashChipModel *chip = accepted(file);
    const bool loaded = load_demo_state(fx.path, &error);
    FUZZ_CHECK(loaded == (chip != nullptr));
    if (!loaded) {
        FUZZ_CHECK(error.contains(fx.path));
        FUZZ_CHECK(fx.unchanged());
        return 0;
    }
    const auto *b = reinterpret_cast<const uint8_t *>(file.constData());
    const uint32_t rom_size = u32(b + 16);
    const uint32_t save_size = u32(b + 20);
    sim::EmulatedAdapter &a = sim::adapter();
    const std::vector<uint8_t> rom(b + kFixed, b + kFixed + rom_size);
    const std::vector<uint8_t> save(b + kFixed + rom_size, b + kFixed + rom_size + save_size);
    FUZZ_CHECK(a.rom_contents() == rom);
    FUZZ_CHECK(a.sram_contents() == save);

    // What the demo writes at exit must come back at the next start.
    FUZZ_CHECK(save_demo_state(fx.saved, &error));
    fx.restore();
    const bool reloaded = load_demo_state(fx.saved, &error);
    if (!reloaded)
        std::fprintf(stderr, "saved by the demo, then refused: %s\n", qPrintable(error));
    FUZZ_CHECK(reloaded);
    FUZZ_CHECK(a.rom_contents() == rom);
    FUZZ_CHECK(a.sram_contents() == save);
    return 0;
}
