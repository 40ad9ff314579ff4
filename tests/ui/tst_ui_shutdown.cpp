// Closing the window while a worker runs: the window waits for the worker, so its port
// and file are closed before the process can end.
#include "abstract_port.h"
#include "frame.h"
#include "gui.h"
#include "gui_test_access.h"

#include "erase_flash_thread.h"
#include "read_flash_thread.h"
#include "write_ram_thread.h"

#include "stop_signals.h"
#include "test_platform.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// An adapter that answers everything, slowly. For the erase it stays silent for a
// number of reads before the completion byte comes.
class SlowPort : public AbstractPort
{
public:
    explicit SlowPort(int delay_ms, int silent_reads = 0) : delay(delay_ms), silent(silent_reads) {}

    bool open() override { return true; }
    bool close() override
    {
        closes.fetch_add(1);
        return true;
    }
    int read_status() override { return 170; }
    bool write_byte(uint8_t) override { return true; }
    int read_response(uint8_t *) override { return -1; }
    int read_data(uint8_t *buffer, int count) override
    {
        QThread::msleep(static_cast<unsigned long>(delay));
        reads.fetch_add(1);
        if (silent.load() > 0) {
            silent.fetch_sub(1);
            return 0;
        }
        std::memset(buffer, 0xAA, static_cast<size_t>(count));
        return count;
    }
    int write_frame(Frame &) override
    {
        frames.fetch_add(1);
        return 140;
    }

    std::atomic<int> closes{0};
    std::atomic<int> reads{0};
    std::atomic<int> frames{0};

private:
    int delay;
    std::atomic<int> silent;
};

// An adapter whose reads wait until the test lets them go, so a signal surely comes
// while a transfer is in its middle.
class GatedPort : public SlowPort
{
public:
    GatedPort() : SlowPort(0) {}
    int read_data(uint8_t *buffer, int count) override
    {
        {
            std::unique_lock<std::mutex> lock(mu);
            ++waiting;
            cv.notify_all();
            cv.wait(lock, [this] { return open; });
        }
        return SlowPort::read_data(buffer, count);
    }
    void let_go()
    {
        std::lock_guard<std::mutex> lock(mu);
        open = true;
        cv.notify_all();
    }
    bool reached_a_read()
    {
        std::lock_guard<std::mutex> lock(mu);
        return waiting > 0;
    }

private:
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    int waiting = 0;
};

} // namespace

class TestShutdown : public QObject
{
    Q_OBJECT
private slots:
    void closing_waits_for_a_cancelled_dump();
    void closing_waits_for_an_erase_to_finish();
    void closing_idle_window_returns_at_once();
    void close_question_goes_when_the_run_ends();
    void stop_signals_reach_the_event_loop_data();
    void stop_signals_reach_the_event_loop();
    void stop_signal_cancels_a_dump_and_closes();
    void stop_signal_waits_for_an_erase();
};

void TestShutdown::closing_waits_for_a_cancelled_dump()
{
    auto *gui = new Gui;
    gui->show();
    QVERIFY(QTest::qWaitForWindowExposed(gui));
    ReadFlashThread *worker = GuiTestAccess::read_flash_thread(*gui);
    SlowPort port(150);
    QTemporaryFile out;
    QVERIFY(out.open());
    worker->port = &port;
    worker->file = std::fopen(QFile::encodeName(out.fileName()).constData(), "wb");
    QVERIFY(worker->file);
    worker->profile.rom_size = 16 * 1024 * 1024; // 256 banks: far longer than the test
    QSignalSpy result(worker, SIGNAL(error(int)));

    gui->setEnabledButtons(false);
    worker->start(QThread::NormalPriority);
    QTRY_VERIFY(port.reads.load() > 0);

    delete gui; // what the entry function does after the window was closed

    QVERIFY(worker->isFinished());
    QCOMPARE(port.closes.load(), 1);
    QVERIFY(worker->file == nullptr); // closed by the run
    QCOMPARE(result.count(), 1);
    QCOMPARE(result.at(0).at(0).toInt(), 15); // cancelled, not run to the end
    QVERIFY(port.reads.load() < 3 * 256);
    worker->port = nullptr;
}

void TestShutdown::closing_waits_for_an_erase_to_finish()
{
    auto *gui = new Gui;
    EraseFlashThread *worker = GuiTestAccess::erase_flash_thread(*gui);
    SlowPort port(100, 4); // four silent reads, then the completion byte
    worker->port = &port;
    QSignalSpy result(worker, SIGNAL(error(int)));
    QSignalSpy progress(worker, SIGNAL(set_progress(int, int)));

    gui->setEnabledButtons(false);
    worker->start(QThread::NormalPriority);
    QTRY_VERIFY(port.frames.load() > 0);

    delete gui;

    // The erase ignores the cancel; it ran to the adapter's completion byte.
    QVERIFY(worker->isFinished());
    QCOMPARE(port.reads.load(), 5);
    QCOMPARE(port.closes.load(), 1);
    QCOMPARE(result.count(), 1);
    QCOMPARE(result.at(0).at(0).toInt(), 1);
    QCOMPARE(progress.last().at(0).toInt(), 100);
    worker->port = nullptr;
}

void TestShutdown::close_question_goes_when_the_run_ends()
{
    Gui gui;
    gui.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gui));
    ReadFlashThread *worker = GuiTestAccess::read_flash_thread(gui);
    GatedPort port;
    QTemporaryFile out;
    QVERIFY(out.open());
    worker->port = &port;
    worker->file = std::fopen(QFile::encodeName(out.fileName()).constData(), "wb");
    QVERIFY(worker->file);
    worker->profile.rom_size = 0x10000; // one bank: ends as soon as its read is let go
    gui.setEnabledButtons(false);
    worker->start(QThread::NormalPriority);
    QTRY_VERIFY(port.reached_a_read());

    // Once the question is up, the run is let go and ends by itself. Should the question
    // stay, the guard answers it after a while so that the test cannot hang.
    bool asked = false;
    bool still_asked = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!asked && qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            asked = true;
            port.let_go();
        }
    });
    watch.start();
    QTimer::singleShot(20000, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            still_asked = true;
            box->done(QMessageBox::No);
        }
    });
    const bool closed = gui.close();
    watch.stop();

    QVERIFY(asked);
    QVERIFY(!still_asked);
    QVERIFY(!closed); // nothing was cancelled: the window stays with the result in view
    QVERIFY(gui.isVisible());
    QVERIFY(worker->wait(5000));
    QVERIFY(worker->file == nullptr);
    worker->port = nullptr;
}

void TestShutdown::closing_idle_window_returns_at_once()
{
    auto *gui = new Gui;
    WriteRamThread *worker = GuiTestAccess::write_ram_thread(*gui);
    QElapsedTimer t;
    t.start();
    delete gui;
    QVERIFY(t.elapsed() < 2000);
    QVERIFY(!worker->isRunning());
}

void TestShutdown::stop_signals_reach_the_event_loop_data()
{
    QTest::addColumn<int>("signo");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << testplatform::kSigHup;
    QTest::newRow("SIGINT") << int(SIGINT);
}

// The signal arrives as a Qt signal on the GUI thread, the process lives on, and the
// handlers that were there before come back with the watcher gone.
void TestShutdown::stop_signals_reach_the_event_loop()
{
    QFETCH(int, signo);
    if (!testplatform::kHasStopSignals)
        QSKIP(testplatform::kWhy);
    const auto before = testplatform::handler_of(signo);
    {
        StopSignals stop;
        QSignalSpy received(&stop, &StopSignals::received);
        QCOMPARE(raise(signo), 0);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toInt(), signo);
    }
    QVERIFY(testplatform::handler_of(signo) == before);
}

// SIGTERM during a dump: the dump stops as Cancel stops it, and the window closes without
// asking "An operation is still running" (nobody is there to answer).
void TestShutdown::stop_signal_cancels_a_dump_and_closes()
{
    if (!testplatform::kHasStopSignals)
        QSKIP(testplatform::kWhy);
    auto *gui = new Gui;
    gui->show();
    QVERIFY(QTest::qWaitForWindowExposed(gui));
    ReadFlashThread *worker = GuiTestAccess::read_flash_thread(*gui);
    GatedPort port;
    QTemporaryFile out;
    QVERIFY(out.open());
    worker->port = &port;
    worker->file = std::fopen(QFile::encodeName(out.fileName()).constData(), "wb");
    QVERIFY(worker->file);
    worker->profile.rom_size = 16 * 1024 * 1024;
    QSignalSpy result(worker, SIGNAL(error(int)));
    StopSignals stop;
    QObject::connect(&stop, &StopSignals::received, gui, &Gui::quit_on_signal);

    gui->setEnabledButtons(false);
    worker->start(QThread::NormalPriority);
    QTRY_VERIFY(port.reached_a_read());
    QCOMPARE(raise(SIGTERM), 0);
    QTRY_VERIFY(!gui->isVisible());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    port.let_go();
    QVERIFY(worker->wait(10000));
    QTRY_COMPARE(result.count(), 1);
    QCOMPARE(result.at(0).at(0).toInt(), 15); // cancelled after the bank in progress
    QCOMPARE(port.closes.load(), 1);
    QVERIFY(port.reads.load() < 3 * 256);
    delete gui;
    worker->port = nullptr;
}

// An erase cannot be stopped: the window stays until it has ended, then closes by itself.
void TestShutdown::stop_signal_waits_for_an_erase()
{
    if (!testplatform::kHasStopSignals)
        QSKIP(testplatform::kWhy);
    auto *gui = new Gui;
    gui->show();
    QVERIFY(QTest::qWaitForWindowExposed(gui));
    EraseFlashThread *worker = GuiTestAccess::erase_flash_thread(*gui);
    GatedPort port;
    worker->port = &port;
    QSignalSpy result(worker, SIGNAL(error(int)));
    StopSignals stop;
    QObject::connect(&stop, &StopSignals::received, gui, &Gui::quit_on_signal);

    gui->setEnabledButtons(false);
    GuiTestAccess::erase_in_progress(*gui) = true;  // as the erase slot sets it
    worker->start(QThread::NormalPriority);
    QTRY_VERIFY(port.reached_a_read());
    QCOMPARE(raise(testplatform::kSigHup), 0);
    QTRY_VERIFY(GuiTestAccess::quit_after_erase(*gui));
    QVERIFY(gui->isVisible());
    port.let_go();
    QTRY_COMPARE(result.count(), 1);
    QCOMPARE(result.at(0).at(0).toInt(), 1); // the erase ran to its end
    QTRY_VERIFY(!gui->isVisible());
    delete gui;
    worker->port = nullptr;
}

QTEST_MAIN(TestShutdown)
#include "tst_ui_shutdown.moc"
