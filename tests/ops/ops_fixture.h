#ifndef QUORIN_TESTS_OPS_FIXTURE_H
#define QUORIN_TESTS_OPS_FIXTURE_H

// Helpers shared by the cartridge-operation tests: a session on the emulated
// adapter, a progress recorder standing in for a worker, files and frame-log views.

#include "commands.h"
#include "device_key.h"
#include "emulated_adapter.h"
#include "port_clock.h"
#include "transfer_hooks.h"
#include "usb_port.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

namespace opstest {

using Bytes = std::vector<uint8_t>;
using Steps = QVector<QPair<int, int>>;

// A fresh emulated adapter on the virtual clock and an opened port to it.
struct SimSession {
    USBPortWin port;

    SimSession()
    {
        sim::adapter().reset();
        reset_device_key_for_tests();
        set_port_clock(&sim::virtual_seconds);
    }
    ~SimSession()
    {
        port.close();
        set_port_clock(nullptr);
    }
    bool open() { return port.open(); }
};

// Records every progress report; raises its cancel flag once `cancel_after` reports were made.
struct Progress {
    Steps steps;
    std::atomic<bool> cancel{false};
    int cancel_after = -1;

    TransferHooks hooks()
    {
        TransferHooks h;
        h.ctx = this;
        h.progress = [](void *ctx, int ile, int max) {
            auto *p = static_cast<Progress *>(ctx);
            p->steps.append(qMakePair(ile, max));
            if (p->cancel_after >= 0 && p->steps.size() >= p->cancel_after)
                p->cancel.store(true);
        };
        h.cancel = &cancel;
        return h;
    }
};

inline Bytes random_bytes(std::size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto &b : out)
        b = static_cast<uint8_t>(gen() >> 24);
    return out;
}

// A ROM image whose footer checksum (the 16-bit sum of every byte but the last two,
// little-endian in those two) is right, so that a dump of it checks out.
inline Bytes with_checksum(Bytes rom)
{
    const std::size_t n = rom.size();
    if (n < 2)
        return rom;
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 2 < n; ++i)
        sum += rom[i];
    rom[n - 2] = static_cast<uint8_t>(sum);
    rom[n - 1] = static_cast<uint8_t>(sum >> 8);
    return rom;
}

inline bool write_file(const QString &path, const Bytes &bytes)
{
    FILE *f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline Bytes read_file(const QString &path)
{
    Bytes out;
    FILE *f = std::fopen(path.toLocal8Bit().constData(), "rb");
    if (!f)
        return out;
    uint8_t buf[65536];
    std::size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof(buf), f)) > 0)
        out.insert(out.end(), buf, buf + got);
    std::fclose(f);
    return out;
}

inline FILE *open_file(const QString &path, const char *mode)
{
    return std::fopen(path.toLocal8Bit().constData(), mode);
}

inline Bytes slice(const Bytes &b, std::size_t from, std::size_t count)
{
    return Bytes(b.begin() + long(from), b.begin() + long(from + count));
}

// The values written to one bank register, in order.
inline std::vector<int> register_writes(const std::vector<sim::FrameRecord> &log, uint32_t reg)
{
    std::vector<int> values;
    for (const auto &f : log) {
        if (f.command == kCmdWriteRegister && f.address == reg)
            values.push_back(f.data[0]);
    }
    return values;
}

inline int count_frames(const std::vector<sim::FrameRecord> &log, uint8_t command)
{
    int n = 0;
    for (const auto &f : log)
        n += f.command == command ? 1 : 0;
    return n;
}

// 1-based position in the log of the k-th (1-based) frame of a command, or -1.
inline int frame_number_of(const std::vector<sim::FrameRecord> &log, uint8_t command, int k)
{
    int seen = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].command == command && ++seen == k)
            return int(i) + 1;
    }
    return -1;
}

inline Steps steps_from(int first, int step, int last_before, int max)
{
    Steps s;
    for (int v = first; v <= last_before; v += step)
        s.append(qMakePair(v, max));
    return s;
}

} // namespace opstest

#endif
