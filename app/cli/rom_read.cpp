#include "rom_read.h"

#include "cli_output.h"
#include "cli_support.h"
#include "dump_digest.h"
#include "interrupt.h"
#include "progress_printer.h"
#include "result_codes.h"
#include "usb_port.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <vector>

ReadPass read_rom_into(CliContext &c, FILE *file, int32_t size, TransferRecord *record, const QString &label)
{
    ReadPass pass;
    USBPortWin port;
    if (!port.open()) {
        pass.code = kResultDeviceOpen;
        return pass;
    }
    if (listed_adapters() > 1)
        c.out.say(gui_text("Using the adapter %1.").arg(port.opened_device()));
    static uint8_t buffer[kBankSize];
    CartProfile profile;
    profile.rom_size = size;
    c.progress.start(label, ProgressText::Kind::Transfer);
    QElapsedTimer clock;
    clock.start();
    pass.code = dump_rom(&port, file, profile, buffer, c.progress.hooks(interrupt_flag()), record);
    if (pass.code == kResultFileTransfer)
        pass.file_errno = errno;
    pass.elapsed_ms = clock.elapsed();
    c.progress.finish();
    port.close();
    if (pass.code == kResultSuccess && std::fflush(file) != 0) {
        pass.file_errno = errno;
        pass.code = kResultFileTransfer;
    }
    return pass;
}

qint64 first_difference(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return -2;
    qint64 at = 0;
    for (;;) {
        const QByteArray x = fa.read(kBankSize);
        const QByteArray y = fb.read(kBankSize);
        const int n = std::min(x.size(), y.size());
        for (int i = 0; i < n; ++i) {
            if (x[i] != y[i])
                return at + i;
        }
        if (x.size() != y.size())
            return at + n;
        if (x.isEmpty())
            return -1;
        at += n;
    }
}

qint64 mirror_unit_of(const QString &path)
{
    QString error;
    const DumpFacts facts = digest_file(path, DumpKind::Rom, &error);
    if (facts.size < 0)
        return -1;
    return facts.mirror_unit > 0 ? facts.mirror_unit : facts.size;
}

bool copy_tail(const QString &path, qint64 length, FILE *out, int *file_errno)
{
    QFile in(path);
    *file_errno = 0;
    if (!in.open(QIODevice::ReadOnly) || in.size() < length || !in.seek(in.size() - length))
        return false;
    while (length > 0) {
        const QByteArray chunk = in.read(std::min<qint64>(length, kBankSize));
        if (chunk.isEmpty())
            return false;
        if (std::fwrite(chunk.constData(), 1, std::size_t(chunk.size()), out) < std::size_t(chunk.size())) {
            *file_errno = errno;
            return false;
        }
        length -= chunk.size();
    }
    return true;
}

bool digest_from_file(const QString &path, qint64 length, DumpDigest &digest)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < length || !file.seek(file.size() - length))
        return false;
    digest.start(DumpKind::Rom, length);
    while (length > 0) {
        const QByteArray chunk = file.read(std::min<qint64>(length, 1 << 20));
        if (chunk.isEmpty())
            return false;
        digest.add(reinterpret_cast<const uint8_t *>(chunk.constData()), std::size_t(chunk.size()));
        length -= chunk.size();
    }
    return true;
}
