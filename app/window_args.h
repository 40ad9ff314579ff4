#ifndef QUORIN_WINDOW_ARGS_H
#define QUORIN_WINDOW_ARGS_H

#include <QString>
#include <QStringList>

// The window's command line: --help, --version and --lang. Read under a QCoreApplication
// before the QApplication exists, so that the first two answer without a display.
struct WindowArgs {
    QString lang; // ja, zh, en, or empty
};

// Parses `arguments` (argv as a list) of `program` ("quorin", "quorin-demo"). Returns -1 to go
// on with *args set, otherwise the exit code (help or version printed on stdout: 0; a usage
// error said on stderr: 1). Options that are Qt's own (-style, -platform, …) are left to
// the QApplication.
int parse_window_args(const QString &program, const QStringList &arguments, WindowArgs *args);

#endif
