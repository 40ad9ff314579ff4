// The guarded link over a port whose driver has failed: the error is recovered from before
// a command goes out, so no command is executed twice.
#include "frame.h"
#include "guarded_link.h"
#include "ops_fixture.h"

#include <QtTest>

#include <cstring>

using namespace opstest;

namespace {

// The emulated adapter's port with a receive side that has failed, as the libftdi backend's
// does after lost bytes: the queue cannot be asked and every read fails until a purge.
class BrokenStreamPort : public AbstractPort
{
public:
    explicit BrokenStreamPort(AbstractPort *inner) : inner_(inner) {}
    bool broken = true;
    int purges = 0;

    bool open() override { return inner_->open(); }
    bool close() override { return inner_->close(); }
    int read_status() override { return broken ? -1 : inner_->read_status(); }
    bool write_byte(uint8_t byte) override { return inner_->write_byte(byte); }
    int read_response(uint8_t *buffer140) override { return broken ? -1 : inner_->read_response(buffer140); }
    int read_data(uint8_t *buffer, int count) override { return broken ? 0 : inner_->read_data(buffer, count); }
    int write_frame(Frame &frame) override { return inner_->write_frame(frame); }
    int pending() override { return broken ? -1 : inner_->pending(); }
    bool purge() override
    {
        ++purges;
        broken = false;
        return inner_->purge();
    }

private:
    AbstractPort *inner_;
};

int frames_of(uint8_t command)
{
    int n = 0;
    for (const auto &f : sim::adapter().frame_log())
        n += f.command == command ? 1 : 0;
    return n;
}

} // namespace

class GuardedLinkTest : public QObject
{
    Q_OBJECT
private slots:
    void error_before_a_command_is_recovered_first_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("cart init") << int(kCmdCartInit);
        QTest::newRow("bank select") << int(kCmdWriteRegister);
        QTest::newRow("save write") << int(kCmdWriteRam);
    }
    void error_before_a_command_is_recovered_first()
    {
        QFETCH(int, command);
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(0x10000, 3), 0x8000);
        QVERIFY(s.open());
        BrokenStreamPort port(&s.port);
        GuardedLink link(&port);
        const uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        bool ok = false;
        switch (command) {
        case kCmdCartInit: ok = link.init(); break;
        case kCmdWriteRegister: ok = link.select(kRegSaveBank, 0); break;
        default:
            port.broken = false;
            QVERIFY(link.select(kRegSaveBank, 0));
            port.broken = true;
            ok = link.write(kCmdWriteRam, kSaveWindow, data, int(sizeof data));
            break;
        }
        QVERIFY(ok);
        QCOMPARE(frames_of(uint8_t(command)), 1);  // sent once, after the recovery
        QVERIFY(port.purges >= 1);
        QCOMPARE(link.retries(), 1);
        if (command == kCmdWriteRam)
            QVERIFY(std::memcmp(sim::adapter().sram_contents().data(), data, sizeof data) == 0);
    }

    // A port that stays broken: the run gives up without a single command sent.
    void lasting_error_sends_nothing()
    {
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(0x10000, 4), 0);
        QVERIFY(s.open());
        struct Stuck : BrokenStreamPort {
            using BrokenStreamPort::BrokenStreamPort;
            bool purge() override { return false; }
        } stuck(&s.port);
        GuardedLink link(&stuck);
        QVERIFY(!link.init());
        QCOMPARE(frames_of(kCmdCartInit), 0);
        QCOMPARE(link.retries(), kTransferRetries);
    }
};

QTEST_GUILESS_MAIN(GuardedLinkTest)
#include "tst_guarded_link.moc"
