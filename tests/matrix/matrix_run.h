#ifndef QUORIN_TESTS_MATRIX_RUN_H
#define QUORIN_TESTS_MATRIX_RUN_H

// One cell run through the window: the fault armed, the operation's button clicked with its
// file dialog answered, and everything the user and the files can show afterwards.
#include "matrix_faults.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace matrix {

struct Outcome {
    QString console;        // what the operation appended, its report entries taken out
    QString raw_console;    // the same with them
    QList<QStringList> reports;
    QString backup_path;    // Write RAM: the backup it announced
    bool backup_exists = false;
    Bytes backup;
    QList<int> results;
    bool idle = false;
    bool bar_reset = false;
    int open_handles = -1;
    QString path;           // the user's file
    bool file_open = false;
    bool file_exists = false;
    Bytes file;
    Bytes cart;             // ROM/flash or save memory afterwards
    CartProfile profile{};
    int dialogs = 0;
    int unexpected_dialogs = 0;
    QStringList popups;
    int64_t elapsed_us = 0;
    std::vector<sim::FrameRecord> log;
};

Outcome run(Op op, Fault fault, int k);

} // namespace matrix

#endif
