#ifndef QUORIN_CONSOLE_H
#define QUORIN_CONSOLE_H

#include <QCoreApplication>
#include <QTextEdit>

// The read-only log view: every report of the program ends up here.
// Its right-click menu adds Clear and Save log... to Copy and Select All.
class QMenu;

class Console : public QTextEdit
{
    Q_DECLARE_TR_FUNCTIONS(Console)
public:
    explicit Console(QWidget *parent = nullptr);
    ~Console() override;

    // Appends `text` as plain text: what the caller passes is shown as typed, and each
    // embedded line break starts a further paragraph.
    void print_line(const QString &text);
    // Appends a horizontal rule followed by one empty line.
    void print_separator();

    // The right-click menu: the read-only view's own entries, then Clear and Save log....
    // The caller owns it.
    QMenu *build_menu();
    // Writes the log as plain text (UTF-8) to `path`; false with `why` set on failure.
    bool save_log(const QString &path, QString *why) const;
    // Asks for a file (starting in `folder`) and saves the log there; an error is added to the log.
    void save_log_as(const QString &folder);

    // Folder offered by the Save log dialog; the window points it at its last folder.
    QString log_folder = QStringLiteral(".");

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Appends via `add`, keeping the newest line in view only if the view was at the bottom.
    template <class Append>
    void append_keeping_scroll(Append add);
};

#endif
