// Choosing the translation beside the executable, what it changes in the window and
// its dialogs, and whether the Linguist sources cover every translated text.
#include "about.h"
#include "gui.h"
#include "gui_test_access.h"
#include "settings.h"
#include "translation_choice.h"
#include "ui_test_access.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

const QString kJpn = QStringLiteral("/quorin_jpn.qm");
const QString kChs = QStringLiteral("/quorin_chs.qm");

QString built(const QString &name) { return QStringLiteral(QUORIN_QM_DIR) + name; }

bool put(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    QFile f(dir.path() + name);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

QByteArray read_all(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// context + '\x1f' + source -> translation, from a Linguist source file.
QHash<QString, QString> ts_messages(const QString &path, bool *ok)
{
    QHash<QString, QString> out;
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    if (!*ok)
        return out;
    QXmlStreamReader xml(&f);
    QString context, source, translation;
    bool unfinished = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("name"))
                context = xml.readElementText();
            else if (xml.name() == QLatin1String("source"))
                source = xml.readElementText();
            else if (xml.name() == QLatin1String("translation")) {
                unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
                translation = xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            out.insert(context + QChar(0x1f) + source, unfinished ? QString() : translation);
        }
    }
    *ok = !xml.hasError();
    return out;
}

} // namespace

class TestTranslation : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void choice_data();
    void choice();
    void language_order_data();
    void language_order();
    void installed_folders_beside_the_program();
    void translated_window();
    void translated_result_messages();
    void linguist_sources_cover_every_text_data();
    void linguist_sources_cover_every_text();

private:
    QTranslator translator;
};

void TestTranslation::cleanup()
{
    QCoreApplication::removeTranslator(&translator);
}

void TestTranslation::choice_data()
{
    QTest::addColumn<QByteArray>("jpn"); // file content, or null for no file
    QTest::addColumn<QByteArray>("chs");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("cancel_caption");

    const QByteArray jpn = read_all(built(kJpn));
    const QByteArray chs = read_all(built(kChs));
    QVERIFY(!jpn.isEmpty() && !chs.isEmpty());

    QTest::newRow("none") << QByteArray() << QByteArray() << QString() << false << "Cancel";
    QTest::newRow("both: Japanese wins") << jpn << chs << kJpn << true << QString::fromUtf8("キャンセル");
    QTest::newRow("only Chinese") << QByteArray() << chs << kChs << true << QString::fromUtf8("取消");
    QTest::newRow("only Japanese") << jpn << QByteArray() << kJpn << true << QString::fromUtf8("キャンセル");
    QTest::newRow("damaged Japanese beside good Chinese")
        << QByteArray("this is not a translation file") << chs << kJpn << true << "Cancel";
    QTest::newRow("empty Japanese beside good Chinese") << QByteArray("") << chs << kJpn << true << "Cancel";
}

void TestTranslation::choice()
{
    QFETCH(QByteArray, jpn);
    QFETCH(QByteArray, chs);
    QFETCH(QString, chosen);
    QFETCH(bool, installed);
    QFETCH(QString, cancel_caption);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!jpn.isNull())
        QVERIFY(put(dir, kJpn, jpn));
    if (!chs.isNull())
        QVERIFY(put(dir, kChs, chs));

    QCOMPARE(translation_file(dir.path()), chosen.isEmpty() ? QString() : dir.path() + chosen);
    // The working folder plays no part: only the folder passed in is looked at.
    QTemporaryDir elsewhere;
    QCOMPARE(translation_file(elsewhere.path()), QString());

    QCOMPARE(install_translation(translator, dir.path()), installed);
    QCOMPARE(QCoreApplication::translate("Gui", "Cancel"), cancel_caption);
}

void TestTranslation::language_order_data()
{
    QTest::addColumn<QStringList>("beside");     // files in the program's folder
    QTest::addColumn<QStringList>("installed");  // paths present in the installed folders
    QTest::addColumn<QString>("option");         // --lang
    QTest::addColumn<QString>("remembered");     // the console menu's setting
    QTest::addColumn<QStringList>("ui");         // the system's languages
    QTest::addColumn<QString>("file");           // chosen; empty: English
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("missing");

    const QString share = QStringLiteral("/p/share/quorin/translations/");
    const QString build = QStringLiteral("/p/translations/");
    const QStringList both{share + "quorin_jpn.qm", share + "quorin_chs.qm"};
    const int beside = int(LanguageSource::Beside), option = int(LanguageSource::Option),
              remembered = int(LanguageSource::Remembered), system = int(LanguageSource::System),
              none = int(LanguageSource::None);
    const QStringList ja{"ja-JP"}, zh{"zh-CN"}, en{"en-US"};

    QTest::newRow("English system") << QStringList() << both << "" << "" << en << "" << system << "";
    QTest::newRow("Japanese system") << QStringList() << both << "" << "" << ja << share + "quorin_jpn.qm" << system << "";
    QTest::newRow("Chinese system, Qt's script form") << QStringList() << both << "" << "" << QStringList{"zh-Hans-CN"}
                                                      << share + "quorin_chs.qm" << system << "";
    QTest::newRow("first system language we have") << QStringList() << both << "" << "" << QStringList{"fr-FR", "ja", "zh"}
                                                   << share + "quorin_jpn.qm" << system << "";
    QTest::newRow("English before Japanese in the system's list") << QStringList() << both << "" << ""
                                                                  << QStringList{"en-GB", "ja-JP"} << "" << system << "";
    QTest::newRow("system language not installed: English") << QStringList() << QStringList() << "" << "" << ja << ""
                                                            << system << "";
    QTest::newRow("no language we know") << QStringList() << both << "" << "" << QStringList{"C", "fr"} << "" << none << "";
    QTest::newRow("beside wins over all") << QStringList{"quorin_jpn.qm"} << both << "zh" << "zh" << zh
                                          << "/p/bin/quorin_jpn.qm" << beside << "";
    QTest::newRow("beside Chinese over --lang en") << QStringList{"quorin_chs.qm"} << both << "en" << "" << en
                                                   << "/p/bin/quorin_chs.qm" << beside << "";
    QTest::newRow("beside: Japanese before Chinese") << QStringList{"quorin_chs.qm", "quorin_jpn.qm"} << both << "" << ""
                                                     << en << "/p/bin/quorin_jpn.qm" << beside << "";
    QTest::newRow("--lang over the system") << QStringList() << both << "zh" << "" << ja << share + "quorin_chs.qm"
                                            << option << "";
    QTest::newRow("--lang en on a Japanese system") << QStringList() << both << "en" << "" << ja << "" << option << "";
    QTest::newRow("--lang over remembered") << QStringList() << both << "ja" << "zh" << zh << share + "quorin_jpn.qm"
                                            << option << "";
    QTest::newRow("remembered over the system") << QStringList() << both << "" << "zh" << ja << share + "quorin_chs.qm"
                                                << remembered << "";
    QTest::newRow("remembered English") << QStringList() << both << "" << "en" << ja << "" << remembered << "";
    QTest::newRow("remembered System") << QStringList() << both << "" << "system" << ja << share + "quorin_jpn.qm"
                                       << system << "";
    QTest::newRow("remembered nonsense") << QStringList() << both << "" << "klingon" << zh << share + "quorin_chs.qm"
                                         << system << "";
    QTest::newRow("--lang ja not installed: English, said") << QStringList() << QStringList() << "ja" << "" << zh << ""
                                                            << option << "ja";
    QTest::newRow("remembered zh not installed") << QStringList() << QStringList{share + "quorin_jpn.qm"} << "" << "zh"
                                                 << ja << "" << remembered << "zh";
    QTest::newRow("the build tree's folder") << QStringList() << QStringList{build + "quorin_jpn.qm"} << "ja" << "" << en
                                             << build + "quorin_jpn.qm" << option << "";
    QTest::newRow("installed folder before the build tree's")
        << QStringList() << QStringList{build + "quorin_jpn.qm", share + "quorin_jpn.qm"} << "" << "" << ja
        << share + "quorin_jpn.qm" << system << "";
}

void TestTranslation::language_order()
{
    QFETCH(QStringList, beside);
    QFETCH(QStringList, installed);
    QFETCH(QString, option);
    QFETCH(QString, remembered);
    QFETCH(QStringList, ui);
    QFETCH(QString, file);
    QFETCH(int, source);
    QFETCH(QString, missing);

    QSet<QString> present;
    for (const QString &b : beside)
        present.insert(QStringLiteral("/p/bin/") + b);
    for (const QString &i : installed)
        present.insert(i);
    LanguageInputs in;
    in.program_folder = QStringLiteral("/p/bin");
    in.installed_folders = installed_translation_folders(in.program_folder);
    in.option = option;
    in.remembered = remembered;
    in.ui_languages = ui;
    const LanguageChoice c = choose_language(in, [&present](const QString &path) { return present.contains(path); });
    QCOMPARE(c.file, file);
    QCOMPARE(int(c.source), source);
    QCOMPARE(c.missing, missing);
}

void TestTranslation::installed_folders_beside_the_program()
{
    QCOMPARE(installed_translation_folders(QStringLiteral("/usr/bin")),
             (QStringList{"/usr/share/quorin/translations", "/usr/translations", "/usr/bin/translations"}));
    // The build tree: build/app/quorin finds build/translations.
    QCOMPARE(installed_translation_folders(QStringLiteral("/src/build/app")).value(1),
             QStringLiteral("/src/build/translations"));
}

void TestTranslation::translated_window()
{
    QVERIFY(translator.load(built(kJpn)));
    QCoreApplication::installTranslator(&translator);

    Gui g;
    QCOMPARE(g.windowTitle(), QString::fromUtf8("Quorin カートリッジダンパー for WSx 3.2 build 180817"));
    QCOMPARE(GuiTestAccess::console_text(g),
             QString::fromUtf8("Quorin ダンパー for WSx 3.2 build 180817 を起動しました。"));
    QCOMPARE(GuiTestAccess::cart_info_button(g)->text(), QString::fromUtf8("カートリッジ情報"));
    QCOMPARE(GuiTestAccess::about_button(g)->text(), QString::fromUtf8("バージョン情報"));

    Settings *s = GuiTestAccess::settings(g);
    QCOMPARE(s->title(), QString::fromUtf8("設定"));
    QCOMPARE(SettingsTestAccess::rom_size_label(*s)->text(), QString::fromUtf8("ROMサイズ:"));
    // Table entries are shown as they stand.
    QCOMPARE(SettingsTestAccess::rom_size_box(*s)->itemText(1), QStringLiteral("4 Mbit"));

    About about(&g);
    QCOMPARE(about.windowTitle(), QString::fromUtf8("バージョン情報"));
    QCOMPARE(AboutTestAccess::group(about)->title(), QString::fromUtf8("Quorin カートリッジダンパー"));
    QVERIFY(AboutTestAccess::version_label(about)->text().endsWith(QLatin1String(" for WSx 3.2 build 180817")));
    QVERIFY(AboutTestAccess::description_label(about)->text().startsWith(QString::fromUtf8("このプログラム")));
    QCOMPARE(AboutTestAccess::close_button(about)->text(), QString::fromUtf8("閉じる"));
    // Never translated.
    QCOMPARE(AboutTestAccess::copyright_label(about)->text(),
             QStringLiteral("Copyright (C) 2026 The Quorin developers"));
}

void TestTranslation::translated_result_messages()
{
    QVERIFY(translator.load(built(kChs)));
    QCoreApplication::installTranslator(&translator);
    Gui g;
    g.print_error(1);
    g.print_error(-8);
    const QString text = GuiTestAccess::console_text(g);
    QVERIFY2(text.contains(QString::fromUtf8(">成功！")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromUtf8(">打开设备出错。")), qPrintable(text));
}

void TestTranslation::linguist_sources_cover_every_text_data()
{
    QTest::addColumn<QString>("ts");
    QTest::newRow("Japanese") << "quorin_jpn.ts";
    QTest::newRow("Chinese") << "quorin_chs.ts";
}

void TestTranslation::linguist_sources_cover_every_text()
{
    QFETCH(QString, ts);
    if (QStringLiteral(QUORIN_LUPDATE).isEmpty())
        QSKIP("a source check: it runs in the Linux suite (a Windows build has no lupdate to run)");
    const QString root = QStringLiteral(QUORIN_SOURCE_DIR);
    QTemporaryDir dir;
    const QString extracted = dir.path() + QStringLiteral("/extracted.ts");
    QProcess lupdate;
    lupdate.setWorkingDirectory(root);
    lupdate.start(QStringLiteral(QUORIN_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"), root + QStringLiteral("/ui"),
                   root + QStringLiteral("/ops"), root + QStringLiteral("/app"), QStringLiteral("-ts"), extracted});
    QVERIFY(lupdate.waitForFinished(60000));
    QCOMPARE(lupdate.exitCode(), 0);

    bool ok = false;
    const QHash<QString, QString> code = ts_messages(extracted, &ok);
    QVERIFY(ok);
    QVERIFY(code.size() > 50);
    const QHash<QString, QString> ours = ts_messages(root + QStringLiteral("/translations/") + ts, &ok);
    QVERIFY(ok);

    QStringList missing;
    for (auto it = code.constBegin(); it != code.constEnd(); ++it) {
        if (ours.value(it.key()).isEmpty())
            missing << QString(it.key()).replace(QChar(0x1f), QLatin1String(": "));
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1String(" | "))));
}

QTEST_MAIN(TestTranslation)
#include "tst_ui_translation.moc"
