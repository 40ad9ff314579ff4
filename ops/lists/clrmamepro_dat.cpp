#include "clrmamepro_dat.h"

#include "dat_fields.h"

#include <QCoreApplication>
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

const char *const kOpenString = QT_TRANSLATE_NOOP("Gui", "a string without its closing quote");
const char *const kUnclosed = QT_TRANSLATE_NOOP("Gui", "the list ends inside a block: a closing parenthesis is missing");
const char *const kNoKey = QT_TRANSLATE_NOOP("Gui", "a key (a word) was expected here");
const char *const kNoValue = QT_TRANSLATE_NOOP("Gui", "the key %1 has no value");
const char *const kFieldBlock = QT_TRANSLATE_NOOP("Gui", "a rom's %1 is a block, not a value");

// One list being read: where the tokens come from and where a fault is told.
struct Reader {
    Tokenizer &t;
    DatProblem *problem;

    bool fail(const char *reason, const QByteArray &arg = QByteArray())
    {
        problem->line = t.line();
        problem->reason = reason;
        problem->arg = QString::fromUtf8(arg);
        return false;
    }
    // A token that cannot go on the text: why.
    bool fail_on(Token k)
    {
        if (k == Token::Bad)
            return fail(kOpenString);
        if (k == Token::End)
            return fail(kUnclosed);
        return fail(kNoKey);
    }
};

// Passes over the rest of a block whose "(" was just read: only its parentheses must pair up.
// A loop, not recursion, so that no depth of nesting can exhaust the stack. `name`, when given,
// gets the block's own `name` value.
bool skip_block(Reader &r, QByteArray *name = nullptr)
{
    long depth = 1;
    bool after_name = false;
    while (depth > 0) {
        const Token k = r.t.next();
        switch (k) {
        case Token::Open:
            ++depth;
            break;
        case Token::Close:
            --depth;
            break;
        case Token::End:
        case Token::Bad:
            return r.fail_on(k);
        default:
            if (name && depth == 1 && after_name && name->isEmpty())
                *name = r.t.text();
            after_name = depth == 1 && k == Token::Word && r.t.text() == "name";
            break;
        }
    }
    return true;
}

// The next `key value` pair of a block: true with *key and *value (the value's kind) set, or
// true with *value Close at the block's end; false when the text is malformed.
bool next_pair(Reader &r, QByteArray *key, Token *value)
{
    const Token k = r.t.next();
    if (k == Token::Close) {
        *value = Token::Close;
        return true;
    }
    if (k != Token::Word)
        return r.fail_on(k);
    *key = r.t.text();
    *value = r.t.next();
    if (is_value(*value) || *value == Token::Open)
        return true;
    if (*value == Token::Bad)
        return r.fail(kOpenString);
    return r.fail(kNoValue, *key);
}

// The fields of one rom block, whose "(" was just read.
bool read_rom(Reader &r, KnownDumps::Entry *e, bool *usable)
{
    bool has_size = false;
    bool has_crc = false;
    QByteArray key;
    Token value = Token::End;
    for (;;) {
        if (!next_pair(r, &key, &value))
            return false;
        if (value == Token::Close)
            break;
        if (value == Token::Open) {
            if (is_rom_field(key))
                return r.fail(kFieldBlock, key);
            if (!skip_block(r))
                return false;
            continue;
        }
        if (key == "size") {
            bool ok = false;
            e->size = r.t.text().trimmed().toLongLong(&ok);
            if (!ok || e->size < 0)
                return r.fail(kDatBadSize);
            has_size = true;
        } else if (key == "name") {
            e->rom_own = QString::fromUtf8(r.t.text());
        } else if (key == "crc") {
            const QByteArray crc = dat_hex(r.t.text(), 8);
            if (crc.isEmpty())
                return r.fail(kDatBadHash, key);
            e->crc32 = uint32_t(crc.toULong(nullptr, 16));
            has_crc = true;
        } else {
            for (int i = 0; i < kDatHashFieldCount; ++i) {
                const DatHashField &h = kDatHashFields[i];
                if (key != h.key)
                    continue;
                e->*h.member = DatHash::from_hex(dat_hex(r.t.text(), h.digits));
                if ((e->*h.member).isEmpty())
                    return r.fail(kDatBadHash, key);
            }
        }
    }
    *usable = has_size && has_crc;
    return true;
}

// One game block, whose "(" was just read: its rom lines go to *out under the game's name
// (its description when it has no name), whichever order the keys come in.
bool read_game(Reader &r, int list, std::vector<KnownDumps::Entry> *out)
{
    QByteArray name;
    QByteArray description;
    const std::size_t first = out->size();
    QByteArray key;
    Token value = Token::End;
    for (;;) {
        if (!next_pair(r, &key, &value))
            return false;
        if (value == Token::Close)
            break;
        if (value == Token::Open) {
            if (key != "rom") {
                if (!skip_block(r))
                    return false;
                continue;
            }
            KnownDumps::Entry e;
            bool usable = false;
            if (!read_rom(r, &e, &usable))
                return false;
            e.list = list;
            if (usable)
                out->push_back(std::move(e));
        } else if (key == "name") {
            name = r.t.text();
        } else if (key == "description") {
            description = r.t.text();
        }
    }
    const QString game = QString::fromUtf8(name.isEmpty() ? description : name);
    for (std::size_t i = first; i < out->size(); ++i) {
        (*out)[i].game = game;
        (*out)[i].settle_rom_name();
    }
    return true;
}

DatRead read_games(Reader &r, int list, std::vector<KnownDumps::Entry> *out, const std::atomic<bool> *stop)
{
    // The header comes first: without it the text is not a list at all (a note, a stray file).
    QByteArray system;
    const Token first = r.t.next();
    if (first != Token::Word || r.t.text() != "clrmamepro") {
        r.fail(kDatNoHeader);
        r.problem->line = 0;
        return DatRead::Damaged;
    }
    const Token open = r.t.next();
    if (open != Token::Open) {
        r.fail(kDatNoHeader);
        r.problem->line = 0;
        return DatRead::Damaged;
    }
    if (!skip_block(r, &system))
        return DatRead::Damaged;
    if (dat_names_other_system(QString::fromUtf8(system)))
        return DatRead::OtherSystem;
    QByteArray key;
    Token value = Token::End;
    for (int blocks = 0;; ++blocks) {
        if (blocks % kDatStopEvery == 0 && dat_stop_raised(stop))
            return DatRead::Stopped;
        const Token k = r.t.next();
        if (k == Token::End)
            break;
        if (k != Token::Word)
            return r.fail_on(k), DatRead::Damaged;
        key = r.t.text();
        value = r.t.next();
        if (value == Token::Open) {
            if (!(is_game_block(key) ? read_game(r, list, out) : skip_block(r)))
                return DatRead::Damaged;
        } else if (value == Token::Bad) {
            return r.fail(kOpenString), DatRead::Damaged;
        } else if (!is_value(value)) {
            return r.fail(kNoValue, key), DatRead::Damaged;
        }
    }
    return DatRead::Loaded;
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
    while (at_ < end_ && blank(*at_)) {
        if (*at_ == '\n')
            ++line_;
        ++at_;
    }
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

DatRead read_list(const QByteArray &text, int list, std::vector<KnownDumps::Entry> *out, DatProblem *problem,
                  const std::atomic<bool> *stop)
{
    Tokenizer t(text);
    Reader r{t, problem};
    const std::size_t before = out->size();
    const DatRead read = read_games(r, list, out, stop);
    if (read != DatRead::Loaded)
        out->resize(before);
    return read;
}

bool parse_list(const QByteArray &text, int list, std::vector<KnownDumps::Entry> *out)
{
    DatProblem problem;
    return read_list(text, list, out, &problem) == DatRead::Loaded;
}

} // namespace clrmamepro
