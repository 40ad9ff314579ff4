#include "console.h"

#include "atomic_output.h"

#include <QBrush>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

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

void Console::print_line(const QString &text)
{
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
    return menu;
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
    return write_whole_file(path, toPlainText().toUtf8(), why);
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
