#ifndef QUORIN_SAFE_TEXT_H
#define QUORIN_SAFE_TEXT_H

// Text from outside (file and folder names, list contents, USB strings, arguments) made safe
// to show on a terminal or in the console and to store in a report or a log. Whatever could
// end a line, start a terminal escape sequence or turn the text's direction is written
// visibly instead: \n, \r, \t, \xHH for the other control characters (escape, C1 controls,
// U+0085 included) and \uHHHH for the line and paragraph separators and the bidirectional
// marks, embeddings, overrides and isolates. Everything else, backslashes included, stays.

#include <QChar>
#include <QString>

// Whether `c` is written as an escape.
bool needs_escape(QChar c);
// The escape for one such character ("\\n", "\\x1b", "\\u202e").
QString escape_of(QChar c);
// `text` with every such character escaped.
QString safe_text(const QString &text);

#endif
