#ifndef QUORIN_DUMP_NAME_H
#define QUORIN_DUMP_NAME_H

// The name a ROM dump gets when only its folder is given, for both front ends.
//
// - A game a list of known dumps vouches for: the rom name its entry gives (the name collection
//   managers check), made a safe file name (safe_file_stem); ".wsc" (".ws" when the footer's
//   colour flag is clear) is added unless it already ends in .ws or .wsc. Without a rom name,
//   "<game>.wsc" or "<game>.ws" from the game's name, made safe the same way.
// - Otherwise the header: "WS-<publisher id>-<game id>-v<version>" with the ids in two
//   upper-case hex digits and the version in decimal, e.g. WS-01-51-v0.wsc; an erased footer
//   (all 0xFF) gives "blank.ws".

#include "rom_footer.h"

#include <QString>

// The name from the footer (the header the cartridge shows at 0xFFFF0) alone.
QString header_dump_name(const RomFooter &footer);

// A game's name from a list (outside input) made one safe file name for every system the
// program runs on: no path separators (/ \), no ".." (runs of dots become one), none of
// : * ? " < > |, no control or format characters (each becomes "_"); no leading dots or blanks
// (no hidden files), no trailing dots or blanks, at most kMaxStemBytes bytes of UTF-8, and a
// name Windows keeps for a device (CON, NUL, COM1, ...) gets a leading "_". Empty when nothing
// is left.
QString safe_file_stem(const QString &name);
constexpr int kMaxStemBytes = 200;

// The list's `rom` name when it gives a usable one, else its `game`, else the header's name.
QString dump_file_name(const RomFooter &footer, const QString &game, const QString &rom = QString());

#endif
