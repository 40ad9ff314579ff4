#ifndef QUORIN_CONSOLE_H
#define QUORIN_CONSOLE_H

#include <QCoreApplication>
#include <QStringList>
#include <QTextEdit>

#include <functional>

// The read-only log view: every report of the program ends up here.
// Its right-click menu adds Clear, Save log... and Language to Copy and Select All.
class QMenu;

class Console : public QTextEdit
{
    Q_DECLARE_TR_FUNCTIONS(Console)
public:
    explicit Console(QWidget *parent = nullptr);
    ~Console() override;

    // Tall and wide enough for the start-up lines and a whole Cart Info report, so that the
    // window's first start shows them without scrolling.
    QSize sizeHint() const override;

    // Appends `text` as plain text: what the caller passes is shown as typed, and each
    // embedded line break starts a further paragraph.
    void print_line(const QString &text);
    // Appends a horizontal rule followed by one empty line; it closes a run's report.
    void print_separator();

    // A run's report starts here: every line printed until the separator that closes it
    // goes to `run_ended` as one text (a report still open is closed first).
    void start_run();
    // Closes the report under way, if any, without a separator.
    void end_run();
    std::function<void(const QString &)> run_ended;
    // The lines that open a saved log (program, date, adapter); none when unset.
    std::function<QStringList()> log_header;

    // The right-click menu: the read-only view's own entries, then Clear, Save log..., the
    // lists folder's entries and the Language submenu (English, 日本語, 中文, System: remembered for the next start).
    // The caller owns it.
    QMenu *build_menu();
    // Remembers `code` (a language code or "system") and says when it takes effect.
    void pick_language(const QString &code);
    // Writes the log as plain text (UTF-8) to `path`; false with `why` set on failure.
    bool save_log(const QString &path, QString *why) const;
    // Asks for a file (starting in `folder`) and saves the log there; an error is added to the log.
    void save_log_as(const QString &folder);

    // Folder offered by the Save log dialog; the window points it at its last folder.
    QString log_folder = QStringLiteral(".");

    // The known-dump lists' folder the window loads (console_lists.cpp). The menu's Open lists
    // folder shows it in the file manager (made first, with its note, when missing); Choose
    // lists folder... and Default lists folder change it, remembered in the settings when
    // `remember_lists_folder` is set.
    QString lists_folder;
    bool remember_lists_folder = false;
    void open_lists_folder();
    void choose_lists_folder();
    // Uses `dir` from now on (empty: the default) and says so.
    void use_lists_folder(const QString &dir);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Appends via `add`, keeping the newest line in view only if the view was at the bottom.
    template <class Append>
    void append_keeping_scroll(Append add);
    void add_lists_entries(QMenu *menu);

    bool recording = false;
    QStringList run_lines;
};

#endif
