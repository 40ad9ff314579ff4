#ifndef QUORIN_DEMO_STATE_H
#define QUORIN_DEMO_STATE_H

// The emulated cartridge kept between runs of the demo programs: when QUORIN_DEMO_STATE
// names a file, the cartridge is loaded from it at start (when it exists) and saved to it
// at exit, so what one run programs the next one reads. Only the public interface of the
// emulated adapter is used.

#include <QString>

// The file named by QUORIN_DEMO_STATE, or empty when the variable is unset.
QString demo_state_path();

// The lock file beside the state: `path` + ".lock".
QString demo_state_lock_path(const QString &path);
// Takes the lock of the state `path` for the rest of the process (kept in a file beside it,
// which is never replaced): false with *error when another run holds it.
bool lock_demo_state(const QString &path, QString *error);

// Loads the cartridge from `path`. A missing file is no error (the demo cartridge stays).
// False with *error set when the file is unreadable or damaged; the cartridge is then
// left as it was.
bool load_demo_state(const QString &path, QString *error);

// Writes the cartridge to `path` (replaced whole, never left half-written).
bool save_demo_state(const QString &path, QString *error);

#endif
