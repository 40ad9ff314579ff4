#ifndef QUORIN_TESTS_MATRIX_EXPECTED_H
#define QUORIN_TESTS_MATRIX_EXPECTED_H

// What a cell must show, from its expected outcome: the console text, the messages and the
// erase question, the output file and what a write leaves on the cartridge; and a cell's name.
#include "matrix_faults.h"

#include <QString>

namespace matrix {

// The console message of a result code the matrix can end with.
QString message_of(int code);
// The erase question on the matrix's cartridge, the chip recognised or not.
QString erase_question_of(bool recognised);
QString expected_console(Op op, const Expected &e, const QString &path, const QString &backup);
// The output file of a read: the complete blocks before the frame that ended the run.
Bytes expected_output(const Script &script, const Expected &e, const Bytes &source, int block);
// Write RAM's backup is whole once the backup phase is through.
bool backup_complete(const Script &script, const Expected &e);
// What a write leaves on the cartridge: the blocks the adapter carried out over `before`.
Bytes expected_written(const Script &script, const Expected &e, const Bytes &before, const Bytes &source);
QString describe(const Script &script, Fault fault, int k);

} // namespace matrix

#endif
