// quorin-cli as a Windows user runs it: in a folder of its own, with FTDI's ftd2xx.dll beside
// it (here the stand-in over the emulated adapter), with one that lacks a function, and with
// none. Through the DLL it must read and write what the demo program does without one.

#include "file_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int exit = -1;
    QByteArray out;
    QByteArray err;
    QJsonObject json;
};

// The report's figures that must not depend on how the adapter was reached.
QJsonObject figures(const QJsonObject &o)
{
    QJsonObject f;
    for (const char *key : {"bytes", "checksum", "crc32", "md5", "sha1", "sha256", "size", "rom_size",
                            "footer_rom_size", "result", "exit_code", "retries", "known_dump"})
        f.insert(QLatin1String(key), o.value(QLatin1String(key)));
    QJsonArray report;
    for (const QJsonValue &line : o.value(QStringLiteral("report")).toArray()) {
        if (!line.toString().startsWith(QLatin1String("Time:")))
            report.append(line);
    }
    f.insert(QStringLiteral("report"), report);
    return f;
}

} // namespace

class TestWinD2xxLoader : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // A folder holding quorin-cli.exe and, unless `dll` is empty, that ftd2xx.dll.
    QString install(const QString &name, const QString &dll)
    {
        const QString folder = dir.filePath(name);
        if (QDir(folder).exists())
            return folder;
        if (!QDir().mkpath(folder) || !QFile::copy(QStringLiteral(QUORIN_CLI), folder + QStringLiteral("/quorin-cli.exe")))
            return QString();
        if (!dll.isEmpty() && !QFile::copy(dll, folder + QStringLiteral("/ftd2xx.dll")))
            return QString();
        return folder;
    }

    Run run(const QString &program, const QStringList &args, const QStringList &extra = {})
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("APPDATA"), dir.filePath(QStringLiteral("appdata")));
        e.insert(QStringLiteral("QUORIN_STANDIN_INSTANT"), QStringLiteral("1"));
        e.insert(QStringLiteral("QUORIN_DEMO_INSTANT"), QStringLiteral("1"));
        e.remove(QStringLiteral("QUORIN_DEMO_STATE"));
        for (const QString &kv : extra)
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(e);
        p.start(program, args);
        Run r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exit = p.exitCode();
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        r.json = QJsonDocument::fromJson(r.out).object();
        return r;
    }

    Run through_dll(const QStringList &args)
    {
        return run(install(QStringLiteral("full"), QStringLiteral(QUORIN_STANDIN_FULL))
                       + QStringLiteral("/quorin-cli.exe"),
                   args);
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // The adapter and the cartridge as the demo program names them.
    void cart_info()
    {
        const Run r = through_dll({"info", "--json"});
        QVERIFY2(r.exit == 0, r.err.constData());
        const Run demo = run(QStringLiteral(QUORIN_DEMO_CLI), {"info", "--json"});
        QCOMPARE(demo.exit, 0);
        QCOMPARE(r.json.value("flash"), demo.json.value("flash"));
        QCOMPARE(r.json.value("header"), demo.json.value("header"));
        QVERIFY(!r.json.value("flash").isUndefined());
    }

    // The same bytes and the same report figures as the demo program's own dump.
    void dump_is_the_demo_dump()
    {
        const Run r = through_dll({"dump", "via-dll.wsc", "--json"});
        QVERIFY2(r.exit == 0, r.err.constData());
        const Run demo = run(QStringLiteral(QUORIN_DEMO_CLI), {"dump", "demo.wsc", "--json"});
        QCOMPARE(demo.exit, 0);
        QFile a(dir.filePath(QStringLiteral("via-dll.wsc")));
        QFile b(dir.filePath(QStringLiteral("demo.wsc")));
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray bytes = a.readAll();
        QVERIFY(bytes.size() >= 65536);
        QCOMPARE(bytes, b.readAll());
        QJsonObject fa = figures(r.json), fb = figures(demo.json);
        // The report's first line names the file, which differs on purpose.
        QJsonArray ra = fa.value("report").toArray(), rb = fb.value("report").toArray();
        QVERIFY(!ra.isEmpty() && !rb.isEmpty());
        ra.removeFirst();
        rb.removeFirst();
        fa.insert("report", ra);
        fb.insert("report", rb);
        QCOMPARE(fa, fb);
    }

    // A path as Windows users type it: a drive letter, backslashes and names outside ASCII.
    void dump_to_a_native_path()
    {
        const QString folder = dir.filePath(QString::fromUtf8("ゲーム 游戏"));
        QVERIFY(QDir().mkpath(folder));
        const QString native = QDir::toNativeSeparators(QDir(folder).absoluteFilePath(QString::fromUtf8("ダンプ.wsc")));
        QVERIFY(native.contains(QLatin1Char('\\')) && native.at(1) == QLatin1Char(':'));
        const Run r = through_dll({"dump", native, "--json"});
        QVERIFY2(r.exit == 0, r.err.constData());
        QFile f(QDir::fromNativeSeparators(native));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex()),
                 r.json.value("sha1").toString());
    }

    // A save written and read back through the DLL.
    void save_write_verifies()
    {
        QFile f(dir.filePath(QStringLiteral("mine.sav")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(filetest::pattern(32768, 7)), qint64(32768));
        f.close();
        const Run r = through_dll({"save", "write", "mine.sav", "--json"});
        QVERIFY2(r.exit == 0, r.err.constData());
        QCOMPARE(r.json.value("verified").toBool(), true);
    }

    // An image erased, programmed and verified through the DLL.
    void program_verifies()
    {
        QByteArray image = filetest::pattern(65536, 9);
        QFile f(dir.filePath(QStringLiteral("game.ws")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(image), qint64(image.size()));
        f.close();
        const Run r = through_dll({"program", "game.ws", "--erase", "--json"});
        QVERIFY2(r.exit == 0, r.err.constData());
        QCOMPARE(r.json.value("verified").toBool(), true);
    }

    // FTDI's driver numbers hub ports in the location id: no bus and device are made of it.
    void list_names_the_location_only()
    {
        const Run text = through_dll({"list"});
        QCOMPARE(text.exit, 0);
        QVERIFY2(text.out.contains("serial QR0A1B2C  location 0111"), text.out.constData());
        QVERIFY(!text.out.contains("bus "));
        const Run json = through_dll({"list", "--json"});
        const QJsonObject adapter = json.json.value("adapters").toArray().at(0).toObject();
        QCOMPARE(adapter.value("location").toInt(), 0x0111);
        QVERIFY(adapter.value("bus").isNull());
        QVERIFY(adapter.value("device").isNull());
    }

    // An adapter that another program holds (its COM port open) is named with what to close.
    void held_adapter_says_what_to_close()
    {
        const QString folder = install(QStringLiteral("full"), QStringLiteral(QUORIN_STANDIN_FULL));
        const Run r = run(folder + QStringLiteral("/quorin-cli.exe"), {"info"}, {"QUORIN_STANDIN_HELD=1"});
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains("the adapter is present but could not be opened"), r.err.constData());
        QVERIFY2(r.err.contains("has its COM port open"), r.err.constData());
    }

    // Without the driver, or with one too old, the user is told what to install; nothing is
    // opened and the run ends as an adapter failure.
    void driver_problems_are_said_data()
    {
        QTest::addColumn<QString>("dll");
        QTest::addColumn<QString>("says");
        QTest::newRow("no ftd2xx.dll") << QString() << "FTDI's D2XX driver is not installed (ftd2xx.dll was not found)";
        QTest::newRow("a function missing") << QStringLiteral(QUORIN_STANDIN_PARTIAL)
                                            << "lacks the function FT_SetLatencyTimer";
    }
    void driver_problems_are_said()
    {
        QFETCH(QString, dll);
        QFETCH(QString, says);
        const QString folder = install(dll.isEmpty() ? QStringLiteral("none") : QStringLiteral("partial"), dll);
        QVERIFY(!folder.isEmpty());
        for (const QStringList &args : {QStringList{"info"}, QStringList{"dump", "x.ws", "--size", "8Mbit"}}) {
            const Run r = run(folder + QStringLiteral("/quorin-cli.exe"), args);
            QCOMPARE(r.exit, 2);
            QVERIFY2(r.err.contains(says.toUtf8()), r.err.constData());
        }
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.ws"))));
    }
};

QTEST_GUILESS_MAIN(TestWinD2xxLoader)
#include "tst_win_d2xx_loader.moc"
