#ifndef QUORIN_CONSOLE_H
#define QUORIN_CONSOLE_H

#include <QTextEdit>

// The read-only log view: every report of the program ends up here.
// A plain QTextEdit subclass: no signals or slots of its own.
class Console : public QTextEdit
{
public:
    explicit Console(QWidget *parent = nullptr);
    ~Console() override;

    // Appends `text` as plain text: what the caller passes is shown as typed, and each
    // embedded line break starts a further paragraph.
    void print_line(const QString &text);
    // Appends a horizontal rule followed by one empty line.
    void print_separator();

private:
    // Appends via `add`, keeping the newest line in view only if the view was at the bottom.
    template <class Append>
    void append_keeping_scroll(Append add);
};

#endif
