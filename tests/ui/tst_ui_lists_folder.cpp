// The console menu's lists-folder entries: opened in the file manager (the default one made
// first, with its note), another one chosen and remembered, the default taken back.
#include "console.h"
#include "known_dumps.h"
#include "list_folder.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

// Stands in for the file manager: the folders asked to be shown.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class TestListsFolder : public QObject
{
    Q_OBJECT
    QTemporaryDir settings_dir;
    QTemporaryDir data_dir;
    UrlCatcher catcher;

    QAction *action(QMenu *menu, const char *name) { return menu->findChild<QAction *>(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(settings_dir.isValid() && data_dir.isValid());
        // The default lists folder in a folder of the test's own.
        qputenv("XDG_DATA_HOME", data_dir.path().toUtf8());
        qputenv("APPDATA", data_dir.path().toUtf8()); // where Windows keeps it
        QCoreApplication::setOrganizationName(QStringLiteral("Calvetra"));
        QCoreApplication::setApplicationName(QStringLiteral("ListsFolderTest"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir.path());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void open_makes_the_default_folder_with_its_note()
    {
        const QString dir = KnownDumps::default_dir();
        QVERIFY(dir.startsWith(data_dir.path()));
        QVERIFY(!QFileInfo::exists(dir));
        Console console;
        console.lists_folder = dir;
        std::unique_ptr<QMenu> menu(console.build_menu());
        QAction *open = action(menu.get(), "open_lists_folder");
        QVERIFY(open);
        QCOMPARE(open->text(), QStringLiteral("Open lists folder"));
        QVERIFY(!action(menu.get(), "default_lists_folder")->isEnabled()); // already the default
        catcher.opened.clear();
        open->trigger();
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(dir)});
        QFile readme(QDir(dir).filePath(QStringLiteral("README.txt")));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        QVERIFY(readme.readAll().contains("WonderSwan"));
    }

    // A chosen folder that is gone is said to be gone, never made anew.
    void a_chosen_folder_that_is_gone_is_not_made()
    {
        QTemporaryDir root;
        const QString gone = root.filePath(QStringLiteral("usb-stick/dat"));
        Console console;
        console.lists_folder = gone;
        catcher.opened.clear();
        console.open_lists_folder();
        QVERIFY(catcher.opened.isEmpty());
        QVERIFY(!QFileInfo::exists(gone));
        QVERIFY2(console.toPlainText().contains(QStringLiteral("is not there")), qPrintable(console.toPlainText()));
    }

    // The choice is what the window loads from and what the next start (and the command line)
    // finds; Default lists folder takes it back.
    void choice_is_remembered()
    {
        QTemporaryDir mine;
        Console console;
        console.lists_folder = KnownDumps::default_dir();
        console.remember_lists_folder = true;
        console.use_lists_folder(mine.path());
        QCOMPARE(console.lists_folder, mine.path());
        QCOMPARE(list_folder(), mine.path());
        QVERIFY(console.toPlainText().contains(QDir::toNativeSeparators(mine.path())));
        std::unique_ptr<QMenu> menu(console.build_menu());
        QAction *reset = action(menu.get(), "default_lists_folder");
        QVERIFY(action(menu.get(), "choose_lists_folder"));
        QVERIFY(reset && reset->isEnabled());
        reset->trigger();
        QCOMPARE(console.lists_folder, KnownDumps::default_dir());
        QCOMPARE(list_folder(), KnownDumps::default_dir());
    }

    // A window that keeps no settings (tests, a second window) changes none.
    void nothing_remembered_unasked()
    {
        QTemporaryDir mine;
        Console console;
        console.use_lists_folder(mine.path());
        QCOMPARE(console.lists_folder, mine.path());
        QCOMPARE(list_folder(), KnownDumps::default_dir());
    }
};

QTEST_MAIN(TestListsFolder)
#include "tst_ui_lists_folder.moc"
