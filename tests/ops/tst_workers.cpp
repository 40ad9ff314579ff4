// The five workers around their transfer bodies: the exit on a missing file, the
// order of the end of a run, one result per run and the cancel flag's life.
#include "erase_flash_thread.h"
#include "ops_fixture.h"
#include "test_platform.h"
#include "transfers.h"
#include "read_flash_thread.h"
#include "read_ram_thread.h"
#include "write_flash_thread.h"
#include "write_ram_thread.h"

#include <QSignalSpy>
#include <QtTest>

#include <stdio.h>

using namespace opstest;

namespace {

// Runs each transfer worker as a real thread against the emulated adapter and checks how its run
// ends. run_kind prepares a cartridge, an opened RecordingPort and a NotingFile stream, then hands
// them to run_worker, which starts the thread and waits for it. Port, file and signal handlers all
// append to the one event list in Outcome, so the tests can compare the order of closes and
// results as plain strings. The list is written on the worker thread and read only after the wait.
// Options decides whether the file is missing and when a cancel arrives.
enum Kind { ReadRom, ReadRam, WriteRam, WriteRom, EraseRom };

// A port that notes in the event list when an open port is closed.
class RecordingPort : public USBPortWin
{
public:
    // May stay null, in which case closes go unrecorded. If set, the list must outlive the port.
    QStringList *events = nullptr;
    bool close() override
    {
        // The check comes before the base close, while the port still reports itself open. A
        // second close on a closed port adds no event, so the count of events equals the count of
        // real closes.
        if (is_open() && events)
            events->append(QStringLiteral("port closed"));
        return USBPortWin::close();
    }
};

FILE *noting_file(const QString &path, const char *mode, QStringList *events)
{
    FILE *real = open_file(path, mode);
    return real ? testplatform::noting_file(real, mode, events) : nullptr;
}

struct Outcome {
    QStringList events;     // progress, port and file closes, result, in order
    QList<int> errors;
    int progress_count = 0;
    int frames = 0;
    int open_handles = 0;
};

struct Options {
    bool null_file = false;
    bool cancel_before_start = false;
    bool cancel_at_first_progress = false;
};

template <class W>
void run_worker(W &w, RecordingPort &port, Outcome &out, const Options &opt)
{
    QSignalSpy errors(&w, &W::error);
    QSignalSpy progress(&w, &W::set_progress);
    // Direct connections: these run on the worker thread at the moment of emission.
    QStringList *events = &out.events;
    W *worker = &w;
    const bool cancel_at_first = opt.cancel_at_first_progress;
    // With no receiver object given, the lambda runs directly in the emitting thread. The cancel
    // therefore lands while the worker is still inside its first progress signal, before it can
    // move more data.
    auto c1 = QObject::connect(&w, &W::set_progress, [events, worker, cancel_at_first](int ile, int max) {
        events->append(QStringLiteral("progress %1/%2").arg(ile).arg(max));
        if (cancel_at_first)
            worker->canceled();
    });
    auto c2 = QObject::connect(&w, &W::error,
                               [events](int err) { events->append(QStringLiteral("error %1").arg(err)); });
    w.port = &port;
    if (opt.cancel_before_start)
        w.canceled();
    w.start();
    // The wait also makes the event list and the spies readable without a lock, since the writing
    // thread has finished.
    w.wait();
    // A worker may be run again with another Outcome. Left connected, the old handler would write
    // to the previous list and repeat its cancel in the new run.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    for (const auto &args : errors)
        out.errors.append(args.at(0).toInt());
    out.progress_count = progress.count();
}

// One run of a worker of `kind` on a freshly set-up emulated cartridge.
Outcome run_kind(Kind kind, const Options &opt)
{
    Outcome out;
    SimSession s;
    QTemporaryDir dir;
    const QString path = dir.filePath("data.bin");
    RecordingPort port;
    port.events = &out.events;
    CartProfile profile;
    profile.rom_size = 0x80000;
    profile.save_size = 32768;
    profile.save_type = kSaveSram;

    switch (kind) {
    case ReadRom:
    case ReadRam:
        sim::adapter().insert_mask_rom(with_checksum(random_bytes(0x80000, 40)), 32768);
        break;
    case WriteRam:
        sim::adapter().insert_mask_rom(random_bytes(0x80000, 40), 32768);
        write_file(path, random_bytes(32768, 41));
        break;
    case WriteRom:
    case EraseRom:
        sim::adapter().insert_flash(sim::kFlashChips[0], 0);
        write_file(path, random_bytes(kBankSize, 42));
        break;
    }
    // Opening comes before the log is cleared, so frames counts just what the worker itself sends.
    port.open();
    sim::adapter().clear_frame_log();

    // A null result stands for the missing file. Otherwise the stream is passed to the worker,
    // which has to close it.
    auto file_for = [&](const char *mode) {
        return opt.null_file ? nullptr : noting_file(path, mode, &out.events);
    };
    // The workers live as long as the process in the program; here one per run is enough.
    switch (kind) {
    case ReadRom: {
        ReadFlashThread w;
        w.profile = profile;
        w.file = file_for("wb");
        run_worker(w, port, out, opt);
        break;
    }
    case ReadRam: {
        ReadRamThread w;
        w.profile = profile;
        w.file = file_for("wb");
        run_worker(w, port, out, opt);
        break;
    }
    case WriteRam: {
        WriteRamThread w;
        w.profile = profile;
        w.file = file_for("rb");
        run_worker(w, port, out, opt);
        break;
    }
    case WriteRom: {
        WriteFlashThread w;
        w.flash_size = 0x80000;
        w.use_alt_program = sim::kFlashChips[0].alt_program_only;
        w.file = file_for("rb");
        run_worker(w, port, out, opt);
        break;
    }
    case EraseRom: {
        EraseFlashThread w;
        run_worker(w, port, out, opt);
        break;
    }
    }
    // Taken while port is still in scope, so zero open handles shows that the worker closed the
    // port, not the port's destructor.
    out.frames = int(sim::adapter().frame_log().size());
    out.open_handles = sim::adapter().open_handles();
    return out;
}

// The expected last progress event. ReadRom counts its 0x80000 bytes once. The two write kinds
// count the data twice, 2 * 32768 and 2 * 65536, because the read-back continues on the same bar.
QString full_progress(Kind kind)
{
    switch (kind) {
    case ReadRom: return QStringLiteral("progress 524288/524288");
    case ReadRam: return QStringLiteral("progress 32768/32768");
    // Write and read-back: two phases of 32768 bytes on one bar.
    case WriteRam: return QStringLiteral("progress 65536/65536");
    // Programming and read-back of one bank, in bytes.
    case WriteRom: return QStringLiteral("progress 131072/131072");
    case EraseRom: return QStringLiteral("progress 100/100");
    }
    return {};
}

} // namespace

// Stands outside the unnamed namespace because the macro specializes a Qt template, which must
// happen at global scope.
Q_DECLARE_METATYPE(Kind)

class WorkersTest : public QObject
{
    Q_OBJECT
    static void add_kinds(bool with_erase)
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("ReadFlashThread") << ReadRom;
        QTest::newRow("ReadRamThread") << ReadRam;
        QTest::newRow("WriteRamThread") << WriteRam;
        QTest::newRow("WriteFlashThread") << WriteRom;
        // Erasing takes no file and does not stop on cancel, so the tests about those two leave it
        // out.
        if (with_erase)
            QTest::newRow("EraseFlashThread") << EraseRom;
    }

private slots:
    void null_file_sends_nothing_data() { add_kinds(false); }
    // Without a file the worker must send no frame, yet still close the port it was given before
    // it reports -2.
    void null_file_sends_nothing()
    {
        QFETCH(Kind, kind);
        Options opt;
        opt.null_file = true;
        const Outcome out = run_kind(kind, opt);
        QCOMPARE(out.frames, 0);
        QCOMPARE(out.progress_count, 0);
        QCOMPARE(out.open_handles, 0);
        QCOMPARE(out.errors, QList<int>{-2});
        QCOMPARE(out.events, (QStringList{"port closed", "error -2"}));
    }

    void success_ends_in_order_data() { add_kinds(true); }
    // Full progress, then the port, then the file, then the one result.
    void success_ends_in_order()
    {
        QFETCH(Kind, kind);
        const Outcome out = run_kind(kind, Options());
        QCOMPARE(out.errors, QList<int>{1});
        QCOMPARE(out.open_handles, 0);
        QStringList tail{full_progress(kind), "port closed"};
        if (kind != EraseRom && testplatform::kObservesClose)
            tail << "file closed";
        tail << "error 1";
        QVERIFY2(out.events.size() >= tail.size(), qPrintable(out.events.join(", ")));
        QCOMPARE(out.events.mid(out.events.size() - tail.size()), tail);
        QCOMPARE(out.events.count("port closed"), 1);
        QCOMPARE(out.events.filter("error").size(), 1);
    }

    void cancel_ends_run_data() { add_kinds(false); }
    // Cancel reaches the transfer through the worker's flag; no full progress follows.
    void cancel_ends_run()
    {
        QFETCH(Kind, kind);
        Options opt;
        opt.cancel_at_first_progress = true;
        const Outcome out = run_kind(kind, opt);
        QCOMPARE(out.errors, QList<int>{15});
        QCOMPARE(out.progress_count, 1);
        const QStringList closes = testplatform::kObservesClose ? QStringList{"port closed", "file closed"}
                                                                : QStringList{"port closed"};
        QCOMPARE(out.events.mid(1), closes + QStringList{"error 15"});
        QCOMPARE(out.open_handles, 0);
    }

    void erase_ignores_cancel()
    {
        Options opt;
        opt.cancel_at_first_progress = true;
        const Outcome out = run_kind(EraseRom, opt);
        QCOMPARE(out.errors, QList<int>{1});
        QCOMPARE(out.events.mid(out.events.size() - 3),
                 (QStringList{full_progress(EraseRom), "port closed", "error 1"}));
    }

    void cancel_before_start_has_no_effect_data() { add_kinds(true); }
    // Passes only if a run drops a cancel that was requested before it began.
    void cancel_before_start_has_no_effect()
    {
        QFETCH(Kind, kind);
        Options opt;
        opt.cancel_before_start = true;
        const Outcome out = run_kind(kind, opt);
        QCOMPARE(out.errors, QList<int>{1});
        QVERIFY(out.events.contains(full_progress(kind)));
    }

    // A reused worker: a cancel that ended one run does not carry into the next.
    void cancel_flag_cleared_for_next_run()
    {
        SimSession s;
        const Bytes rom = with_checksum(random_bytes(0x80000, 50));
        sim::adapter().insert_mask_rom(rom, 0);
        QTemporaryDir dir;
        ReadFlashThread w;
        w.profile.rom_size = 0x80000;

        RecordingPort first;
        first.open();
        w.file = open_file(dir.filePath("a.ws"), "wb");
        Outcome a;
        Options cancel;
        cancel.cancel_at_first_progress = true;
        run_worker(w, first, a, cancel);
        QCOMPARE(a.errors, QList<int>{15});
        // The flag stays set after the cancelled run, so the second run has to clear it at its own
        // start.
        QVERIFY(w.cancel_flag.load());
        // The worker closed the stream and dropped the pointer, so a new file must be assigned
        // before each start.
        QVERIFY(w.file == nullptr);

        RecordingPort second;
        second.open();
        w.file = open_file(dir.filePath("b.ws"), "wb");
        Outcome b;
        run_worker(w, second, b, Options());
        QCOMPARE(b.errors, QList<int>{1});
        QVERIFY(read_file(dir.filePath("b.ws")) == rom);
        QCOMPARE(sim::adapter().open_handles(), 0);
    }
};

QTEST_GUILESS_MAIN(WorkersTest)
#include "tst_workers.moc"
