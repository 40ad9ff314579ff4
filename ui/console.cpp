#include "console.h"

#include "atomic_output.h"
#include "safe_text.h"
#include "translation_choice.h"

#include <QBrush>
#include <QFontMetrics>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QPalette>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

Console::Console(QWidget *parent) : QTextEdit(parent)
{
    setMinimumWidth(400);
    setReadOnly(true);

    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Base, QBrush(QColor(112, 146, 190, 255)));
    setPalette(pal);

    QFont font(QStringLiteral("Courier"));
    font.setPointSize(8);
    setFont(font);
}

Console::~Console() = default;

QSize Console::sizeHint() const
{
    // Start-up (3 lines), a run's opening lines (3) and Cart Info (about 24, one of them
    // wrapping), with a little to spare; the widest lines are about 60 characters.
    constexpr int kLines = 36;
    constexpr int kColumns = 64;
    const QFontMetrics m(font());
    const int margins = 2 * (frameWidth() + int(document()->documentMargin()) + 2);
    return QSize(std::max(minimumWidth(), m.averageCharWidth() * kColumns + margins + verticalScrollBar()->sizeHint().width()),
                 m.lineSpacing() * kLines + margins);
}

template <class Append>
void Console::append_keeping_scroll(Append add)
{
    // Follow the log only when the user has not scrolled away from its end.
    QScrollBar *bar = verticalScrollBar();
    const bool at_bottom = bar->value() >= bar->maximum();
    add();
    if (at_bottom)
        bar->setValue(bar->maximum());
}

void Console::print_line(const QString &raw)
{
    // The program's own line breaks stay; everything else that could move or reorder the text
    // (names, list contents, USB strings) is shown as an escape.
    QStringList parts = raw.split(QLatin1Char('\n'));
    for (QString &part : parts)
        part = safe_text(part);
    const QString text = parts.join(QLatin1Char('\n'));
    if (recording)
        run_lines << text;
    append_keeping_scroll([this, &text] {
        // Always plain text: a file name such as "<b>.ws" must appear as typed.
        // The new paragraph takes the view's own formats, not those of the rule above it.
        const QTextCursor view_cursor = textCursor();
        QTextCursor end(document());
        end.beginEditBlock();
        end.movePosition(QTextCursor::End);
        if (!document()->isEmpty())
            end.insertBlock(view_cursor.blockFormat(), view_cursor.charFormat());
        else
            end.setCharFormat(view_cursor.charFormat());
        end.insertText(text); // each '\n' becomes a paragraph break
        end.endEditBlock();
    });
}

void Console::print_separator()
{
    append_keeping_scroll([this] {
        QTextCursor end(document());
        end.beginEditBlock();
        end.movePosition(QTextCursor::End);
        if (!document()->isEmpty())
            end.insertBlock(textCursor().blockFormat(), textCursor().charFormat());
        end.insertHtml(QStringLiteral("<hr><br>"));
        end.endEditBlock();
    });
    end_run();
}

void Console::start_run()
{
    end_run();
    recording = true;
}

void Console::end_run()
{
    if (!recording)
        return;
    recording = false;
    const QString text = run_lines.join(QLatin1Char('\n'));
    run_lines.clear();
    if (run_ended)
        run_ended(text);
}

QMenu *Console::build_menu()
{
    QMenu *menu = createStandardContextMenu();
    menu->addSeparator();
    QAction *clear_action = menu->addAction(tr("Clear"));
    clear_action->setObjectName(QStringLiteral("clear_log"));
    connect(clear_action, &QAction::triggered, this, &QTextEdit::clear);
    QAction *save_action = menu->addAction(tr("Save log..."));
    save_action->setObjectName(QStringLiteral("save_log"));
    connect(save_action, &QAction::triggered, this, [this] { save_log_as(log_folder); });
    menu->addSeparator();
    add_lists_entries(menu);
    menu->addSeparator();

    // Each language in its own name, so that it can be found whatever the window speaks.
    QMenu *languages = menu->addMenu(tr("Language"));
    languages->setObjectName(QStringLiteral("language_menu"));
    auto *group = new QActionGroup(languages);
    QString current = remembered_language();
    if (!language_row(current))
        current = QStringLiteral("system");
    const auto add = [&](const QString &code, const QString &name) {
        QAction *a = languages->addAction(name);
        a->setObjectName(QStringLiteral("language_") + code);
        a->setCheckable(true);
        a->setChecked(code == current);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, code] { pick_language(code); });
    };
    for (int i = 0; i < kLanguageCount; ++i)
        add(QLatin1String(kLanguages[i].code), QString::fromUtf8(kLanguages[i].native_name));
    languages->addSeparator();
    add(QStringLiteral("system"), tr("System"));
    return menu;
}

void Console::pick_language(const QString &code)
{
    remember_language(code);
    const LanguageRow *row = language_row(code);
    const QString name = row ? QString::fromUtf8(row->native_name) : tr("the system's language");
    print_line(tr("Language: %1. It takes effect the next time Quorin starts.").arg(name));
    // The file beside the program wins over any choice; say so rather than seem to ignore it.
    const QString beside = translation_file(QCoreApplication::applicationDirPath());
    if (!beside.isEmpty())
        print_line(tr("The translation file %1 beside the program still comes first; remove it to use this choice.")
                       .arg(QDir::toNativeSeparators(beside)));
}

void Console::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = build_menu();
    menu->exec(event->globalPos());
    delete menu;
}

bool Console::save_log(const QString &path, QString *why) const
{
    // Whole or not at all, and a full disk is told (a rename alone would put an empty log in place).
    QString text = toPlainText();
    if (log_header) {
        const QStringList header = log_header();
        if (!header.isEmpty())
            text = header.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + text;
    }
    return write_whole_file(path, text.toUtf8(), why);
}

void Console::save_log_as(const QString &folder)
{
    // The dialog asks before replacing an existing file.
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save log..."), folder, tr("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    QString why;
    if (!save_log(path, &why))
        print_line(tr("Could not save the log to %1: %2").arg(path, why));
}
