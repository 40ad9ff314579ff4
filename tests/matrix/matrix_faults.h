#ifndef QUORIN_TESTS_MATRIX_FAULTS_H
#define QUORIN_TESTS_MATRIX_FAULTS_H

// The faults of the emulated adapter, what each does to one frame of a given role, and the
// outcome a cell of the matrix must show, worked out from the operation's script.
#include "matrix_script.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace matrix {

// ---- faults and what they do to one frame -------------------------------------------

enum class Fault { None, Unplug, DropAck, ShortReply, LateByte, CorruptReply, EndlessErase };

const char *fault_name(Fault f);

enum class Effect {
    None,        // nothing the user can see
    Recovered,   // the step failed, was recovered and repeated: the run goes on (retries 1)
    Ends,        // the worker run ends here with `code`
    ProbeFails,  // the probe ends with `code`; Erase/Write FLASH stop, Cart Info reads no id
    InfoFails,   // the adapter query ends Cart Info with `code`
    NoFlash,     // the probe's id matches no chip
    NotBlank,    // the probe's tail is not sixteen 0xFF
    ZeroHeader,  // Cart Info decodes a header of zeros
    HalfHeader,  // Cart Info decodes the first 8 header bytes and zeros after
    Flip,        // the block reaches its file with its first byte inverted, unseen by the link
    Reread       // the backup's two reads disagree: it reads the save memory again, the run goes on
};

struct EffectRow {
    Fault fault;
    Role role;
    Effect effect;
    int code;
};

// What one fault does to a frame of a role; null where it cannot bite there.
const EffectRow *effect_of(Fault fault, Role role);

// How long a fault may stretch an operation beyond its fault-free run, in virtual time.
constexpr int64_t kReadTimeoutUs = 2000000;
constexpr int64_t kLateUs = 2500000;
constexpr int64_t kBankWireUs = int64_t(kBank) * 10;      // 10 us a byte on the line
constexpr int64_t kEraseGiveUpUs = 300 * kReadTimeoutUs; // 300 unanswered reads of the done byte
// A recovery: the failed step waits out its reply (a block's ack: two read timeouts), the
// drain takes the late bytes (a bank at most, 2.5 s late) and then a whole silent read
// timeout, and the step and its bank selection are sent again (a bank at most).
constexpr int64_t kRecoveryUs = 2 * kReadTimeoutUs + kLateUs + kBankWireUs + kReadTimeoutUs + kBankWireUs;
// A backup read that disagrees with the other: at most two more passes over the save (a
// flip in the second pass makes the third disagree with it), each piece a request frame,
// its reply and a latency period on the line.
constexpr int64_t kRereadUs = 2 * (kSaveSize / kSavePiece) * (int64_t(140 + kSavePiece) * 10 + 2000);
// Every recovery drains until a whole read timeout passed without a byte.
constexpr int64_t kRecoveryAtLeastUs = kReadTimeoutUs;
constexpr int64_t kSlackUs = 100000;

// ---- the expected outcome of one cell -----------------------------------------------

enum class Header { Full, Zero, Half };

struct Expected {
    bool info_failed = false; // Cart Info: the adapter query failed with `code`
    bool no_flash = false;    // Cart Info's flash line / Erase's warning
    Header header = Header::Full;
    QString stop_line;        // Write FLASH refused after its probe (no separator)
    int probe_failed = 0;     // Erase/Write FLASH: the probe's result printed, then stop (0: it did not fail)
    bool open_fails = false;  // the worker's port does not open
    int code = 1;             // the worker's (or the query's) result
    int end_frame = 0;        // the frame at which the run ended early (0: it did not)
    int flip_frame = 0;       // the block that reached a file corrupted
    bool recovered = false;   // a failed step was recovered
    bool worker_retry = false; // ... inside the worker run, so its report counts it
    bool reread = false;      // the save backup read the save memory again
    int handled = 0;          // frames of the script the adapter carried out (writes)
    bool worker = false;      // a worker ran and reported `code`
    int64_t allowance_us = 0;
    bool gives_up = false;    // the erase wait ran to its bound
    // Known limit: a corrupted read reply where nothing can see it (a save read). The only
    // cells where a wrong file comes with success.
    bool undetectable = false;
};

Expected expect(Op op, const Script &script, Fault fault, int k);

// The cells of one operation: no fault, unplug after every frame (0: before the first),
// each per-frame fault on the frames it can bite, and an erase that never ends. In a run
// of frames of the same role (the blocks of a transfer) the per-frame faults take its
// first, middle and last frame; the frames between behave like the middle one.
struct Cell {
    Fault fault;
    int frame;
};

std::vector<Cell> cells_of(const Script &script);

} // namespace matrix

#endif
