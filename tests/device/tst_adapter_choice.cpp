// Which FT232R is the adapter, decided on a list already read: the only one, or the one
// chosen by a serial that tells it apart; anything else opens nothing.
#include "adapter_choice.h"
#include "scripted_d2xx.h"

#include <QtTest>

// Needed for QTest to store these types in data columns and fetch them back.
Q_DECLARE_METATYPE(std::vector<ListedAdapter>)
Q_DECLARE_METATYPE(AdapterPick)

namespace {

// Builds a list entry by hand, without the driver. An unreadable device also loses its
// description; the caller passes the empty serial itself.
ListedAdapter device(const char *serial, uint32_t location, bool readable = true)
{
    ListedAdapter a;
    a.serial = serial;
    a.description = readable ? QStringLiteral("FT232R USB UART") : QString();
    a.location = location;
    a.readable = readable;
    return a;
}

} // namespace

// Tests the choice at two levels: once through the scripted driver list and the stored choice,
// then with select_adapter_from on lists made by hand, which reach cases the script cannot
// produce, such as unreadable devices.
class TestAdapterChoice : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The scripted state and the chosen serial both outlive a test function, so a choice made
        // in one would otherwise decide the next.
        scripted::reset();
        set_chosen_adapter(QByteArray());
    }

    // The list as the driver gives it, the choice applied to it.
    void list_read_from_the_driver()
    {
        // Of the two scripted devices the first has the serial and the second has none.
        scripted::state().device_count = 2;
        std::vector<ListedAdapter> present;
        QVERIFY(list_adapters(&present));
        QCOMPARE(int(present.size()), 2);
        QCOMPARE(present[0].serial, QByteArray("AB12CD34EF"));
        QCOMPARE(present[1].serial, QByteArray());
        // Two are present and nothing is chosen yet, so the readable serial of the first does not
        // win by itself.
        QCOMPARE(select_adapter().pick, AdapterPick::ChoiceNeeded);
        set_chosen_adapter("AB12CD34EF");
        QCOMPARE(select_adapter().pick, AdapterPick::Use);
        QCOMPARE(select_adapter().adapter.location, present[0].location);
        // A list that cannot be read ends as NoneFound although a serial is still chosen, so the
        // failure is not reported as an absent adapter.
        scripted::state().list_status = FT_IO_ERROR;
        QVERIFY(!list_adapters(&present));
        QCOMPARE(select_adapter().pick, AdapterPick::NoneFound);
    }

    // Each row is a device list, the chosen serial (empty for no choice) and the expected outcome.
    // Where nothing is to be opened the location is 0 and is not compared.
    void selection_data()
    {
        QTest::addColumn<std::vector<ListedAdapter>>("present");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<AdapterPick>("pick");
        QTest::addColumn<uint>("location");  // of the one to open

        const ListedAdapter cable = device("QZ000002", 0x0103);
        const ListedAdapter adapter = device("QF7T2K9A", 0x0107);
        const ListedAdapter bare = device("", 0x0102);
        const ListedAdapter locked = device("", 0x0101, false);
        using L = std::vector<ListedAdapter>;
        // The u suffix matters: QTest checks the type of each value against its column, and the
        // location column is unsigned.
        QTest::newRow("nothing") << L{} << QByteArray() << AdapterPick::NoneFound << 0u;
        // An empty list takes precedence over the choice: NoneFound, not ChosenAbsent.
        QTest::newRow("nothing, one chosen") << L{} << QByteArray("QF7T2K9A") << AdapterPick::NoneFound << 0u;
        QTest::newRow("one") << L{adapter} << QByteArray() << AdapterPick::Use << 0x0107u;
        // A device that is alone needs no serial to be used.
        QTest::newRow("one without a serial") << L{bare} << QByteArray() << AdapterPick::Use << 0x0102u;
        QTest::newRow("one, it chosen") << L{adapter} << QByteArray("QF7T2K9A") << AdapterPick::Use << 0x0107u;
        // Being the only device is not enough once another serial is chosen; it is not taken as a
        // substitute.
        QTest::newRow("one, another chosen") << L{adapter} << QByteArray("QGONE123") << AdapterPick::ChosenAbsent << 0u;
        QTest::newRow("two, none chosen") << L{cable, adapter} << QByteArray() << AdapterPick::ChoiceNeeded << 0u;
        QTest::newRow("two, the second chosen") << L{cable, adapter} << QByteArray("QF7T2K9A") << AdapterPick::Use
                                                << 0x0107u;
        QTest::newRow("two, the first chosen") << L{cable, adapter} << QByteArray("QZ000002") << AdapterPick::Use
                                               << 0x0103u;
        QTest::newRow("two, neither chosen") << L{cable, adapter} << QByteArray("QGONE123")
                                             << AdapterPick::ChosenAbsent << 0u;
        // The serial matches both devices, so it cannot tell them apart and neither is opened.
        QTest::newRow("two with the chosen serial") << L{device("QF7T2K9A", 0x0103), adapter}
                                                    << QByteArray("QF7T2K9A") << AdapterPick::Ambiguous << 0u;
        // The unreadable entry has an empty serial, which does not match the choice and does not
        // stand in the way of the second device.
        QTest::newRow("an unreadable one first, ours chosen") << L{locked, adapter} << QByteArray("QF7T2K9A")
                                                              << AdapterPick::Use << 0x0107u;
        // The unreadable device still counts as present. If it were skipped, the other would look
        // like the only one and be opened unasked.
        QTest::newRow("an unreadable one first, none chosen") << L{locked, adapter} << QByteArray()
                                                              << AdapterPick::ChoiceNeeded << 0u;
        QTest::newRow("two without a serial") << L{bare, device("", 0x0104)} << QByteArray()
                                              << AdapterPick::ChoiceNeeded << 0u;
    }
    void selection()
    {
        QFETCH(std::vector<ListedAdapter>, present);
        QFETCH(QByteArray, chosen);
        QFETCH(AdapterPick, pick);
        QFETCH(uint, location);
        const AdapterSelection s = select_adapter_from(present, chosen);
        QCOMPARE(s.pick, pick);
        // The whole list comes back with each outcome, also when nothing was picked.
        QCOMPARE(s.present.size(), present.size());
        if (pick == AdapterPick::Use)
            QCOMPARE(s.adapter.location, uint32_t(location));
    }

    // A device can be offered for choosing when its serial is readable, not empty and not repeated
    // in the list.
    void choosable_only_by_a_serial_of_its_own()
    {
        const std::vector<ListedAdapter> present = {device("QZ000002", 0x0103), device("", 0x0102),
                                                    device("", 0x0101, false), device("A50285BI", 0x0104),
                                                    device("A50285BI", 0x0105)};
        QVERIFY(choosable(present[0], present));
        QVERIFY(!choosable(present[1], present));  // no serial
        QVERIFY(!choosable(present[2], present));  // unreadable
        QVERIFY(!choosable(present[3], present));  // shared with the next
        // Both holders of a shared serial are refused, not just the later one.
        QVERIFY(!choosable(present[4], present));
    }

    // The location is shown as four hexadecimal digits, 0x0107 as "0107". An empty serial or
    // description is replaced by words of its own.
    void words_data()
    {
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("words");
        QTest::newRow("serial") << QByteArray("QF7T2K9A") << "FT232R USB UART" << true
                                << "FT232R USB UART, serial QF7T2K9A, location 0107";
        QTest::newRow("no serial") << QByteArray() << "FT232R USB UART" << true
                                   << "FT232R USB UART, no serial, location 0107";
        QTest::newRow("no description") << QByteArray("QF7T2K9A") << "" << true
                                        << "no description, serial QF7T2K9A, location 0107";
        // For an unreadable device a single phrase replaces both description and serial, so it is
        // not mistaken for one that has none.
        QTest::newRow("unreadable") << QByteArray() << "" << false
                                    << "strings unreadable (no permission), location 0107";
    }
    void words()
    {
        QFETCH(QByteArray, serial);
        QFETCH(QString, description);
        QFETCH(bool, readable);
        QFETCH(QString, words);
        ListedAdapter a;
        a.serial = serial;
        a.description = description;
        // Fixed for all rows, as each expected text ends in this location.
        a.location = 0x0107;
        a.readable = readable;
        QCOMPARE(adapter_words(a), words);
    }
};

QTEST_GUILESS_MAIN(TestAdapterChoice)
#include "tst_adapter_choice.moc"
