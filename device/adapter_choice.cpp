#include "adapter_choice.h"

#include "d2xx.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_chosen_mu;
QByteArray g_chosen;

QByteArray fixed_bytes(const char *text, std::size_t size)
{
    return QByteArray(text, int(qstrnlen(text, uint(size))));
}

} // namespace

QString location_text(uint32_t location)
{
    return QStringLiteral("%1").arg(location, 4, 16, QLatin1Char('0'));
}

QString adapter_words(const ListedAdapter &a)
{
    if (!a.readable)
        return QStringLiteral("strings unreadable (no permission), location %1").arg(location_text(a.location));
    const QString description = a.description.isEmpty() ? QStringLiteral("no description") : a.description;
    const QString serial = a.serial.isEmpty() ? QStringLiteral("no serial")
                                              : QStringLiteral("serial %1").arg(QString::fromUtf8(a.serial));
    return QStringLiteral("%1, %2, location %3").arg(description, serial, location_text(a.location));
}

bool list_adapters(std::vector<ListedAdapter> *out)
{
    out->clear();
    uint32_t count = 0;
    if (FT_CreateDeviceInfoList(&count) != FT_OK)
        return false;
    if (count == 0)
        return true;
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(count);
    uint32_t listed = count;
    if (FT_GetDeviceInfoList(nodes.data(), &listed) != FT_OK)
        return false;
    for (uint32_t i = 0; i < listed && i < count; ++i) {
        const FT_DEVICE_LIST_INFO_NODE &n = nodes[i];
        ListedAdapter a;
        a.serial = fixed_bytes(n.SerialNumber, sizeof n.SerialNumber);
        a.description = QString::fromLatin1(fixed_bytes(n.Description, sizeof n.Description));
        a.location = n.LocId;
        a.readable = (n.Flags & FT_FLAGS_UNREADABLE) == 0;
        a.opened = (n.Flags & FT_FLAGS_OPENED) != 0;
        out->push_back(a);
    }
    return true;
}

void set_chosen_adapter(const QByteArray &serial)
{
    std::lock_guard<std::mutex> lock(g_chosen_mu);
    g_chosen = serial;
}

QByteArray chosen_adapter()
{
    std::lock_guard<std::mutex> lock(g_chosen_mu);
    return g_chosen;
}

bool choosable(const ListedAdapter &a, const std::vector<ListedAdapter> &present)
{
    if (!a.readable || a.serial.isEmpty())
        return false;
    return std::count_if(present.begin(), present.end(),
                         [&a](const ListedAdapter &other) { return other.serial == a.serial; })
           == 1;
}

AdapterSelection select_adapter_from(const std::vector<ListedAdapter> &present, const QByteArray &chosen)
{
    AdapterSelection s;
    s.present = present;
    if (present.empty()) {
        s.pick = AdapterPick::NoneFound;
        return s;
    }
    if (chosen.isEmpty()) {
        s.pick = present.size() == 1 ? AdapterPick::Use : AdapterPick::ChoiceNeeded;
        if (s.pick == AdapterPick::Use)
            s.adapter = present.front();
        return s;
    }
    const auto carries = [&chosen](const ListedAdapter &a) { return a.readable && a.serial == chosen; };
    const auto n = std::count_if(present.begin(), present.end(), carries);
    if (n == 0) {
        s.pick = AdapterPick::ChosenAbsent;
    } else if (n > 1) {
        s.pick = AdapterPick::Ambiguous;
    } else {
        s.pick = AdapterPick::Use;
        s.adapter = *std::find_if(present.begin(), present.end(), carries);
    }
    return s;
}

AdapterSelection select_adapter()
{
    std::vector<ListedAdapter> present;
    if (!list_adapters(&present))
        present.clear();
    return select_adapter_from(present, chosen_adapter());
}
