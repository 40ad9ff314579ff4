#include "clrmamepro_dat.h"

#include "dat_fields.h"

#include <QString>

namespace clrmamepro {

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool ends_word(char c)
{
    return blank(c) || c == '(' || c == ')' || c == '"';
}

bool is_game_block(const QByteArray &key)
{
    for (int i = 0; i < kDatGameBlockCount; ++i)
        if (key == kDatGameBlocks[i])
            return true;
    return false;
}

// The keys of a rom that the entries are made of; their values are words or strings.
const char *const kRomFields[] = {"size", "crc", "md5", "sha1", "sha256"};

bool is_rom_field(const QByteArray &key)
{
    for (const char *f : kRomFields)
        if (key == f)
            return true;
    return false;
}

bool is_value(Token t)
{
    return t == Token::Word || t == Token::String;
}

// Passes over the rest of a block whose "(" was just read: only its parentheses must pair up.
// A loop, not recursion, so that no depth of nesting can exhaust the stack.
bool skip_block(Tokenizer &t)
{
    long depth = 1;
    while (depth > 0) {
        switch (t.next()) {
        case Token::Open:
            ++depth;
            break;
        case Token::Close:
            --depth;
            break;
        case Token::End:
        case Token::Bad:
            return false;
        default:
            break;
        }
    }
    return true;
}

// The next `key value` pair of a block: true with *key and *value (the value's kind) set, or
// true with *value Close at the block's end; false when the text is malformed.
bool next_pair(Tokenizer &t, QByteArray *key, Token *value)
{
    const Token k = t.next();
    if (k == Token::Close) {
        *value = Token::Close;
        return true;
    }
    if (k != Token::Word)
        return false;
    *key = t.text();
    *value = t.next();
    return is_value(*value) || *value == Token::Open;
}

// The fields of one rom block, whose "(" was just read.
bool read_rom(Tokenizer &t, KnownDumps::Entry *e, bool *usable)
{
    bool has_size = false;
    bool has_crc = false;
    QByteArray key;
    Token value = Token::End;
    for (;;) {
        if (!next_pair(t, &key, &value))
            return false;
        if (value == Token::Close)
            break;
        if (value == Token::Open) {
            if (is_rom_field(key) || !skip_block(t))
                return false;
            continue;
        }
        if (key == "size") {
            bool ok = false;
            e->size = t.text().trimmed().toLongLong(&ok);
            if (!ok || e->size < 0)
                return false;
            has_size = true;
        } else if (key == "name") {
            e->rom = QString::fromUtf8(t.text());
        } else if (key == "crc") {
            const QByteArray crc = dat_hex(t.text(), 8);
            if (crc.isEmpty())
                return false;
            e->crc32 = uint32_t(crc.toULong(nullptr, 16));
            has_crc = true;
        } else {
            for (int i = 0; i < kDatHashFieldCount; ++i) {
                const DatHashField &h = kDatHashFields[i];
                if (key != h.key)
                    continue;
                e->*h.member = dat_hex(t.text(), h.digits);
                if ((e->*h.member).isEmpty())
                    return false;
            }
        }
    }
    *usable = has_size && has_crc;
    return true;
}

// One game block, whose "(" was just read: its rom lines go to *out under the game's name
// (its description when it has no name), whichever order the keys come in.
bool read_game(Tokenizer &t, int list, std::vector<KnownDumps::Entry> *out)
{
    QByteArray name;
    QByteArray description;
    const std::size_t first = out->size();
    QByteArray key;
    Token value = Token::End;
    for (;;) {
        if (!next_pair(t, &key, &value))
            return false;
        if (value == Token::Close)
            break;
        if (value == Token::Open) {
            if (key != "rom") {
                if (!skip_block(t))
                    return false;
                continue;
            }
            KnownDumps::Entry e;
            bool usable = false;
            if (!read_rom(t, &e, &usable))
                return false;
            e.list = list;
            if (usable)
                out->push_back(e);
        } else if (key == "name") {
            name = t.text();
        } else if (key == "description") {
            description = t.text();
        }
    }
    const QString game = QString::fromUtf8(name.isEmpty() ? description : name);
    for (std::size_t i = first; i < out->size(); ++i)
        (*out)[i].game = game;
    return true;
}

} // namespace

Tokenizer::Tokenizer(const QByteArray &text) : at_(text.constData()), end_(text.constData() + text.size())
{
    static const char kBom[] = "\xEF\xBB\xBF";
    if (text.startsWith(kBom))
        at_ += 3;
}

Token Tokenizer::next()
{
    while (at_ < end_ && blank(*at_))
        ++at_;
    if (at_ == end_)
        return Token::End;
    const char c = *at_;
    if (c == '(' || c == ')') {
        ++at_;
        return c == '(' ? Token::Open : Token::Close;
    }
    if (c == '"') {
        ++at_;
        return quoted();
    }
    const char *start = at_;
    while (at_ < end_ && !ends_word(*at_))
        ++at_;
    text_ = QByteArray(start, int(at_ - start));
    return Token::Word;
}

Token Tokenizer::quoted()
{
    text_.clear();
    const char *start = at_;
    for (;;) {
        // Runs without a quote, backslash or line end are copied whole.
        while (at_ < end_ && *at_ != '"' && *at_ != '\\' && *at_ != '\n' && *at_ != '\r')
            ++at_;
        text_.append(start, int(at_ - start));
        if (at_ == end_ || *at_ == '\n' || *at_ == '\r')
            return Token::Bad;
        if (*at_ == '"') {
            ++at_;
            return Token::String;
        }
        // A backslash: \" and \\ stand for the character; any other is itself.
        if (at_ + 1 < end_ && (at_[1] == '"' || at_[1] == '\\')) {
            text_.append(at_[1]);
            at_ += 2;
        } else {
            text_.append('\\');
            ++at_;
        }
        start = at_;
    }
}

bool parse_list(const QByteArray &text, int list, std::vector<KnownDumps::Entry> *out)
{
    Tokenizer t(text);
    // The header comes first: without it the text is not a list at all (a note, a stray file).
    if (t.next() != Token::Word || t.text() != "clrmamepro" || t.next() != Token::Open || !skip_block(t))
        return false;
    std::vector<KnownDumps::Entry> found;
    QByteArray key;
    Token value = Token::End;
    for (;;) {
        const Token k = t.next();
        if (k == Token::End)
            break;
        if (k != Token::Word)
            return false;
        key = t.text();
        value = t.next();
        if (value == Token::Open) {
            if (!(is_game_block(key) ? read_game(t, list, &found) : skip_block(t)))
                return false;
        } else if (!is_value(value)) {
            return false;
        }
    }
    out->insert(out->end(), found.begin(), found.end());
    return true;
}

} // namespace clrmamepro
