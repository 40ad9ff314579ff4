#include "image_check.h"

#include <QCoreApplication>

#include <vector>

ImageChecksum image_checksum(FILE *file)
{
    ImageChecksum result;
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return result;
    std::vector<uint8_t> buffer(65536);
    uint32_t sum = 0;
    uint8_t last[2] = {0, 0};
    long total = 0;
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
        for (std::size_t i = 0; i < got; ++i)
            sum += buffer[i];
        if (got >= 2) {
            last[0] = buffer[got - 2];
            last[1] = buffer[got - 1];
        } else {
            last[0] = last[1];
            last[1] = buffer[0];
        }
        total += long(got);
    }
    if (std::ferror(file) || total < 16)
        return result;
    // The checksum covers every byte but its own two.
    result.stored = uint16_t(last[0] | last[1] << 8);
    result.computed = uint16_t(sum - last[0] - last[1]);
    result.ok = true;
    return result;
}

QString image_checksum_text(FILE *file)
{
    const ImageChecksum c = image_checksum(file);
    if (!c.ok)
        return QString();
    auto hex = [](uint16_t v) { return QStringLiteral("0x") + QString::number(v, 16).toUpper().rightJustified(4, QLatin1Char('0')); };
    if (c.stored == c.computed)
        return QCoreApplication::translate("Gui", "Image checksum: stored %1, computed %2: OK.").arg(hex(c.stored), hex(c.computed));
    return QCoreApplication::translate("Gui", "Image checksum: stored %1, computed %2: mismatch (only a warning: the "
                                              "console does not check it).")
        .arg(hex(c.stored), hex(c.computed));
}
