#ifndef QUORIN_CLRMAMEPRO_DAT_H
#define QUORIN_CLRMAMEPRO_DAT_H

// Lists of known dumps in clrmamepro's text format, as No-Intro and libretro-database publish
// them beside the Logiqx XML ones:
//
//   clrmamepro ( name "Bandai - WonderSwan" version 20240101 )
//   game ( name "Game (Japan)" description "Game (Japan)"
//          rom ( name "Game (Japan).ws" size 524288 crc 1A2B3C4D md5 ... sha1 ... ) )
//
// A list is a run of `key value` pairs, a value being a bare word, a quoted string or a
// parenthesised run of pairs. Inside quotes, \" stands for " and \\ for \ (any other backslash
// is kept as it is); a string ends on its line.

#include "dat_fields.h"
#include "known_dumps.h"

#include <QByteArray>

#include <vector>

namespace clrmamepro {

enum class Token {
    Word,   // a run of bytes without blanks, parentheses or quotes
    String, // a quoted string, its escapes resolved
    Open,   // (
    Close,  // )
    End,    // the end of the text
    Bad,    // a string without its closing quote on its line
};

// Splits a list into tokens; a UTF-8 byte order mark at the start is skipped.
class Tokenizer
{
public:
    explicit Tokenizer(const QByteArray &text);
    Token next();
    // The bytes of the last Word or String.
    const QByteArray &text() const { return text_; }
    // The line (from 1) on which the last token began.
    int line() const { return line_; }

private:
    Token quoted();

    const char *at_;
    const char *end_;
    QByteArray text_;
    int line_ = 1;
};

// Reads a whole list into *out (entries of list number `list`). False, with *out as it was,
// when the text is not a clrmamepro list: no `clrmamepro ( ... )` header first, a parenthesis
// without its partner, a key that is not a word or has no value, an unterminated string, or a
// rom's size, CRC or hash that is malformed. A rom without size or CRC is kept out (it can
// match nothing), like a nodump line. Blocks other than game (or machine) and rom, and keys
// other than those read, are passed over.
bool parse_list(const QByteArray &text, int list, std::vector<KnownDumps::Entry> *out);
// The same, appending to *out (cut back to its size before on anything but Loaded), with the
// fault and its line in *problem. A header whose name is another system's (dat_fields.h) ends
// the read with OtherSystem before any game is read; a raised `stop` ends it with Stopped.
DatRead read_list(const QByteArray &text, int list, std::vector<KnownDumps::Entry> *out, DatProblem *problem,
                  const std::atomic<bool> *stop = nullptr);

} // namespace clrmamepro

#endif
