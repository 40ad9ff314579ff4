// The console menu's entries for the known-dump lists' folder.
#include "console.h"

#include "known_dumps.h"
#include "list_folder.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QUrl>

void Console::add_lists_entries(QMenu *menu)
{
    QAction *open = menu->addAction(tr("Open lists folder"));
    open->setObjectName(QStringLiteral("open_lists_folder"));
    connect(open, &QAction::triggered, this, &Console::open_lists_folder);
    QAction *choose = menu->addAction(tr("Choose lists folder..."));
    choose->setObjectName(QStringLiteral("choose_lists_folder"));
    connect(choose, &QAction::triggered, this, &Console::choose_lists_folder);
    QAction *reset = menu->addAction(tr("Default lists folder"));
    reset->setObjectName(QStringLiteral("default_lists_folder"));
    reset->setEnabled(QDir(lists_folder) != QDir(KnownDumps::default_dir()));
    connect(reset, &QAction::triggered, this, [this] { use_lists_folder(QString()); });
}

void Console::open_lists_folder()
{
    // The default folder is made when missing, with its note; a chosen one that is gone is
    // said to be gone, never made anew.
    const bool is_default = QDir(lists_folder) == QDir(KnownDumps::default_dir());
    const QString shown = QDir::toNativeSeparators(lists_folder);
    if (is_default) {
        const QString why = prepare_list_folder(lists_folder);
        if (!why.isEmpty()) {
            print_line(tr("The lists folder cannot be opened: %1.").arg(why));
            return;
        }
    } else if (!QFileInfo(lists_folder).isDir()) {
        print_line(tr("The lists folder %1 is not there. Plug in its drive, or choose another folder.").arg(shown));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(lists_folder)))
        print_line(tr("No file manager opened the lists folder %1; open it yourself.").arg(shown));
}

void Console::choose_lists_folder()
{
    const QString dir = QFileDialog::getExistingDirectory(this, tr("Choose the folder of the known-dump lists"),
                                                          lists_folder);
    if (!dir.isEmpty())
        use_lists_folder(dir);
}

void Console::use_lists_folder(const QString &dir)
{
    lists_folder = dir.isEmpty() ? KnownDumps::default_dir() : dir;
    if (remember_lists_folder)
        remember_list_folder(dir);
    print_line(tr("Known-dump lists are now loaded from %1.").arg(QDir::toNativeSeparators(lists_folder)));
}
