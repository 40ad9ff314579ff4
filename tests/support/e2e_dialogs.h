#ifndef QUORIN_TESTS_E2E_DIALOGS_H
#define QUORIN_TESTS_E2E_DIALOGS_H

// Answers the file dialogs that the window's slots open, as a user would: the
// offscreen platform has no native dialogs, so the slot's static QFileDialog call
// runs Qt's own dialog in a nested event loop. A polling timer finds it, records
// what it showed, types the answer into its name field and accepts it (or cancels).
// Anything else that pops up modally (an overwrite question, a "file not found"
// box) is recorded and dismissed, so a test never hangs on a stray dialog.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

// What one file dialog looked like when it came up.
struct SeenFileDialog {
    QString caption;
    QStringList name_filters;
    QString directory; // absolute path the dialog opened in
    QFileDialog::AcceptMode accept_mode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode file_mode = QFileDialog::AnyFile;
    QFileDialog::Options options;
    QWidget *parent = nullptr;
    QString proposed_name;   // what the name field held when the dialog came up
    QString selected_filter; // the name filter chosen when it came up
    QString answer; // what the test typed; empty when it cancelled
};

// What one message box looked like when it came up (a question about an existing name, say).
struct SeenQuestion {
    QString title;
    QString text;
    QStringList buttons;    // the texts of its buttons
    QString default_button; // the text of the button Enter presses; empty when none
    QString escape_button;  // the text of the button Escape (and closing the box) presses; empty when none
};

// The text of a message box's button as a user reads it: without the "&" of its shortcut.
inline QString button_text(const QAbstractButton *button)
{
    return button ? QString(button->text()).remove(QLatin1Char('&')) : QString();
}

inline SeenQuestion seen_question(QMessageBox *box)
{
    SeenQuestion q;
    q.title = box->windowTitle();
    q.text = box->text();
    for (const QAbstractButton *b : box->buttons())
        q.buttons << button_text(b);
    q.default_button = button_text(box->defaultButton());
    q.escape_button = button_text(box->escapeButton());
    return q;
}

class FileDialogAnswerer
{
public:
    // One answer per expected dialog, in order; an empty answer cancels that dialog.
    // Dialogs beyond the list are cancelled and counted as unexpected.
    explicit FileDialogAnswerer(QStringList answers) : pending(std::move(answers))
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start();
    }

    const std::vector<SeenFileDialog> &dialogs() const { return seen; }
    int unexpected_dialogs() const { return unexpected; }
    const QStringList &other_popups() const { return popups; }
    // The button clicked on a message box that offers it (the overwrite question);
    // Yes unless a test chooses otherwise.
    void answer_questions_with(QMessageBox::StandardButton button) { question_answer = button; }
    // The same for a button of the window's own, named by its text ("Compare with it").
    void answer_questions_with(const QString &text) { question_text = text; }
    // A key on every message box instead of a click: Escape closes it without a choice,
    // Return takes its default button.
    void answer_questions_with_key(Qt::Key key) { question_key = key; }
    // The message boxes seen, in order (their texts are also in other_popups()).
    const std::vector<SeenQuestion> &questions() const { return seen_questions; }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == handled)
            return;
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            answer(dialog);
            return;
        }
        // Not a file dialog: note it and dismiss it. A message box gets the answer the test
        // chose ("Yes" unless told: the user agreeing to replace a file); a box without that
        // button, or any other dialog, is closed.
        handled = modal;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            popups << box->text();
            seen_questions.push_back(seen_question(box));
            QAbstractButton *chosen = box->button(question_answer);
            if (!question_text.isEmpty()) {
                chosen = nullptr;
                for (QAbstractButton *b : box->buttons())
                    chosen = button_text(b) == question_text ? b : chosen;
            }
            if (question_key != Qt::Key_unknown) {
                const Qt::Key key = question_key;
                QTimer::singleShot(0, box, [box, key] { QTest::keyClick(box, key); });
                return;
            }
            if (chosen)
                QMetaObject::invokeMethod(chosen, "click", Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
        } else if (auto *other = qobject_cast<QDialog *>(modal)) {
            popups << QString::fromLatin1(other->metaObject()->className());
            QMetaObject::invokeMethod(other, "reject", Qt::QueuedConnection);
        }
    }

    void answer(QFileDialog *dialog)
    {
        handled = dialog;
        SeenFileDialog s;
        s.caption = dialog->windowTitle();
        s.name_filters = dialog->nameFilters();
        s.directory = dialog->directory().absolutePath();
        s.accept_mode = dialog->acceptMode();
        s.file_mode = dialog->fileMode();
        s.options = dialog->options();
        s.parent = dialog->parentWidget();
        if (QLineEdit *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            s.proposed_name = name->text();
        s.selected_filter = dialog->selectedNameFilter();
        if (pending.isEmpty()) {
            ++unexpected;
        } else {
            s.answer = pending.takeFirst();
        }
        seen.push_back(s);

        // The accept and reject run from the event loop, not from this timer's
        // slot, so that a message box the accept raises is still seen by poll().
        if (s.answer.isEmpty()) {
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            return;
        }
        if (QLineEdit *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(QDir::toNativeSeparators(s.answer));
        else
            dialog->selectFile(s.answer);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    }

    QTimer timer;
    QStringList pending;
    std::vector<SeenFileDialog> seen;
    QStringList popups;
    int unexpected = 0;
    QMessageBox::StandardButton question_answer = QMessageBox::Yes;
    QString question_text;
    Qt::Key question_key = Qt::Key_unknown;
    std::vector<SeenQuestion> seen_questions;
    QPointer<QWidget> handled;
};

// Answers every message box that comes up with `which` (Yes, No, ...), as a user
// would, and records the box's title and text. Used for the window's questions.
class MessageBoxAnswerer
{
public:
    explicit MessageBoxAnswerer(QMessageBox::StandardButton which) : button(which)
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start();
    }
    const QStringList &titles() const { return seen_titles; }
    const QStringList &texts() const { return seen_texts; }
    // The button the box had as default when it came up.
    QMessageBox::StandardButton last_default() const { return default_button; }

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == handled)
            return;
        handled = box;
        seen_titles << box->windowTitle();
        seen_texts << box->text();
        default_button = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        if (QAbstractButton *b = box->button(button))
            QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
    }

    QMessageBox::StandardButton button;
    QTimer timer;
    QStringList seen_titles;
    QStringList seen_texts;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    QPointer<QWidget> handled;
};

#endif
