#ifndef QUORIN_TESTS_CLI_FIXTURE_H
#define QUORIN_TESTS_CLI_FIXTURE_H

// quorin-demo-cli run as a process in a folder of its own: the environment, the run and
// its output, the ROM images and files the tests hand it, and snapshots of a folder.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

struct Run {
    int exit = -1;
    QByteArray out;
    QByteArray err;
};

// The footer checksum as the console defines it: the 16-bit sum of every byte but the last two.
inline void seal_checksum(QByteArray &image, bool correct)
{
    quint16 sum = 0;
    for (int i = 0; i < image.size() - 2; ++i)
        sum = quint16(sum + quint8(image[i]));
    if (!correct)
        sum = quint16(sum + 0x1234);
    image[image.size() - 2] = char(sum & 0xFF);
    image[image.size() - 1] = char(sum >> 8);
}

// A ROM image of `size` bytes with a footer (publisher 1, colour, ROM code `rom_code`) and
// a deterministic pseudo-random body.
inline QByteArray make_image(int size, bool correct_checksum, char rom_code = 0x03)
{
    QByteArray image(size, '\0');
    quint32 x = 0x2545F491u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        image[i] = char(x);
    }
    const int f = size - 16;
    const char footer[14] = {char(0xEA), 0, 0, 0, char(0x80), 0x01, 0x01, 0x51, 0x00, 0x03, 0x02, 0x04, 0x00, 0x00};
    for (int i = 0; i < 14; ++i)
        image[f + i] = footer[i];
    image[f + 10] = rom_code;
    seal_checksum(image, correct_checksum);
    return image;
}

// CRC-32 (IEEE, reflected), bit by bit: an oracle independent of the program's zlib.
inline quint32 crc32_of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray read_file(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every entry under `root`: regular files by their SHA-1, anything else by its kind.
inline QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = QDir(root).relativeFilePath(path);
        if (info.isSymLink())
            out.insert(name, "link");
        else if (info.isDir())
            out.insert(name, "dir");
        else if (!info.isFile())
            out.insert(name, "other"); // a FIFO: reading it would block
        else
            out.insert(name, QCryptographicHash::hash(read_file(path), QCryptographicHash::Sha1).toHex());
    }
    return out;
}

// The same without the daily logs, which every run appends to (tst_cli_bad_input checks that
// it only ever appends).
inline QMap<QString, QByteArray> snapshot_but_logs(const QString &root)
{
    QMap<QString, QByteArray> out = snapshot(root);
    for (auto it = out.begin(); it != out.end();) {
        if (it.key().startsWith(QLatin1String("data/Calvetra/Drussel/logs")))
            it = out.erase(it);
        else
            ++it;
    }
    return out;
}

inline QString differences(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
{
    QStringList d;
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (!after.contains(it.key()))
            d << QStringLiteral("removed ") + it.key();
        else if (after.value(it.key()) != it.value())
            d << QStringLiteral("changed ") + it.key();
    }
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        if (!before.contains(it.key()))
            d << QStringLiteral("added ") + it.key();
    }
    return d.join(QLatin1String(", "));
}


class CliHarness
{
public:
    QTemporaryDir dir;
    // Runs go through this prefix when set (e.g. a shell that sets a resource limit first).
    QStringList prefix;

    QString at(const QString &name) const { return dir.filePath(name); }

    // The environment of every run: data and settings folders inside the test's folder,
    // English as the system's language, the line on the virtual clock unless `real_time`,
    // plus `extra` ("NAME=value").
    QProcessEnvironment env(const QStringList &extra, bool real_time) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("XDG_DATA_HOME"), at(QStringLiteral("data")));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), at(QStringLiteral("config")));
        // Windows keeps data and settings under %APPDATA% (Linux does not look at it).
        e.insert(QStringLiteral("APPDATA"), at(QStringLiteral("data")));
        e.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        e.remove(QStringLiteral("QUORIN_DEMO_STATE"));
        e.remove(QStringLiteral("QUORIN_DEMO_TEST_NO_ADAPTER"));
        e.remove(QStringLiteral("QUORIN_DEMO_TEST_UNPLUG_AFTER_BYTES"));
        e.remove(QStringLiteral("QUORIN_DEMO_TEST_OTHER_ADAPTERS"));
        e.remove(QStringLiteral("QUORIN_DEMO_TEST_AT"));
        e.remove(QStringLiteral("QUORIN_DEMO_TEST_BUSY"));
        e.remove(QStringLiteral("QUORIN_DEMO_TEST_ERASE_LEAVES"));
        if (real_time)
            e.remove(QStringLiteral("QUORIN_DEMO_INSTANT"));
        else
            e.insert(QStringLiteral("QUORIN_DEMO_INSTANT"), QStringLiteral("1"));
        for (const QString &kv : extra) {
            const int eq = kv.indexOf(QLatin1Char('='));
            e.insert(kv.left(eq), kv.mid(eq + 1));
        }
        return e;
    }

    void start(QProcess &p, const QStringList &args, const QStringList &extra, bool real_time) const
    {
        p.setProcessEnvironment(env(extra, real_time));
        p.setWorkingDirectory(dir.path());
        if (prefix.isEmpty())
            p.start(QStringLiteral(QUORIN_DEMO_CLI), args);
        else
            p.start(prefix.first(), prefix.mid(1) + QStringList{QStringLiteral(QUORIN_DEMO_CLI)} + args);
    }

    Run run(const QStringList &args, const QStringList &extra = QStringList()) const
    {
        QProcess p;
        start(p, args, extra, false);
        p.closeWriteChannel(); // stdin is not a terminal and is at its end
        Run r;
        if (!p.waitForFinished(60000))
            p.kill();
        r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    QJsonObject run_json(const QStringList &args, int expected_exit, const QStringList &extra = QStringList()) const
    {
        const Run r = run(QStringList(args) << QStringLiteral("--json"), extra);
        [&] { QCOMPARE(r.exit, expected_exit); }();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        [&] { QCOMPARE(error.error, QJsonParseError::NoError); }();
        [&] { QVERIFY2(doc.isObject(), r.out.constData()); }();
        return doc.object();
    }
};

#endif
