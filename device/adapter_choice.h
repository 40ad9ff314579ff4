// Which of the FT232R devices present is the cartridge adapter.
//
// The adapter's chip is the most common USB-serial chip: a desk may hold several of them
// (serial cables, boards, a UPS link), all 0403:6001. With one present, it is the adapter.
// With several, the user says which one by its serial (the command line's --adapter, the
// window's question, remembered between runs); until then no port opens any of them, so
// no frame is ever written into a cable that is not the adapter.
#ifndef QUORIN_ADAPTER_CHOICE_H
#define QUORIN_ADAPTER_CHOICE_H

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// One FT232R as the driver lists it.
struct ListedAdapter {
    QByteArray serial;      // empty: it has none, or its strings could not be read
    QString description;
    uint32_t location = 0;  // bus << 8 | device address
    bool readable = true;   // false: no permission to read its strings (nor to open it)
    bool opened = false;    // held open by this program
};

// The device in words for the console and the lists: "FT232R USB UART, serial QF7T2K9A,
// location 0107", with "no serial" or "strings unreadable (no permission)" where they apply.
QString adapter_words(const ListedAdapter &a);
// "0107": the location as the lists show it.
QString location_text(uint32_t location);

// The FT232R devices present, in bus order; false when the list cannot be read.
bool list_adapters(std::vector<ListedAdapter> *out);

// The QSettings key under which the window remembers the chosen adapter's serial; the
// command line reads it when --adapter is not given.
constexpr char kAdapterSettingKey[] = "adapter_serial";

// The serial of the adapter the user chose; empty when none is chosen. Process-wide, set
// on the GUI (or main) thread before ports open.
void set_chosen_adapter(const QByteArray &serial);
QByteArray chosen_adapter();

enum class AdapterPick {
    Use,           // `adapter` is the one to open
    NoneFound,     // no FT232R present, or the list could not be read
    ChoiceNeeded,  // several present and none chosen
    ChosenAbsent,  // the chosen serial is not among those present
    Ambiguous,     // the chosen serial is carried by more than one of those present
};

struct AdapterSelection {
    AdapterPick pick = AdapterPick::NoneFound;
    ListedAdapter adapter;  // set for Use
    std::vector<ListedAdapter> present;
};

// Lists the devices and applies the choice to them.
AdapterSelection select_adapter();
// The same on a list already read.
AdapterSelection select_adapter_from(const std::vector<ListedAdapter> &present, const QByteArray &chosen);

// Whether `a` can be chosen among `present` by its serial: it has one, and no other
// device present carries the same (cheap cables often share one).
bool choosable(const ListedAdapter &a, const std::vector<ListedAdapter> &present);

#endif
