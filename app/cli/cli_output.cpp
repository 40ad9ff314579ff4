#include "cli_output.h"

#include "adapter_session.h"
#include "atomic_output.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "result_codes.h"
#include "run_log.h"
#include "safe_text.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <cstdio>

namespace {

// The first standard stream that took no more, and why.
FILE *g_lost_stream = nullptr;
int g_lost_errno = 0;

void put(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) == std::size_t(bytes.size());
    check_written(stream, std::fflush(stream) == 0 && written);
}

const char *exit_meaning(int exit)
{
    for (int i = 0; i < kExitCodeCount; ++i) {
        if (kExitCodes[i].exit == exit)
            return kExitCodes[i].meaning;
    }
    return "";
}

void put_json(const QJsonObject &object)
{
    put(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
}

} // namespace

void check_written(FILE *stream, bool ok)
{
    if (ok || g_lost_stream)
        return;
    g_lost_errno = errno ? errno : EIO;
    g_lost_stream = stream;
    request_stop();
}

CliOutput::CliOutput(const QString &command, bool json, bool quiet, const QString &report_path,
                     const Provenance &provenance)
    : command_(command), json_(json), quiet_(quiet), report_path_(report_path), provenance_(provenance),
      working_folder_(QDir::currentPath())
{
}

void CliOutput::begin()
{
    if (!json_ && !quiet_)
        put(stdout, provenance_lines(provenance_).join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

QStringList CliOutput::report_lines(bool with_folder) const
{
    QStringList all = provenance_lines(provenance_);
    // The day's log gathers runs from anywhere: its entry says where the command line's
    // relative names were taken from.
    if (with_folder)
        all << working_folder_line(working_folder_);
    all += lines_;
    if (!error_.isEmpty())
        all << error_;
    return all;
}

void CliOutput::say(const QString &text)
{
    // Names, list contents and USB strings travel in these lines: nothing in them may start a
    // line of its own or reach the terminal as an escape sequence.
    const QString line = safe_text(text);
    lines_ << line;
    if (!json_ && !quiet_)
        put(stdout, line + QLatin1Char('\n'));
}

void CliOutput::say(const QStringList &lines)
{
    for (const QString &line : lines)
        say(line);
}

void CliOutput::set(const QString &key, const QJsonValue &value) { object_.insert(key, value); }

int CliOutput::fail(int exit, const QString &cause, const QString &todo)
{
    QString line = safe_text(cause).simplified();
    while (line.endsWith(QLatin1Char('.')) || line.endsWith(QLatin1Char('!')))
        line.chop(1);
    if (!todo.isEmpty())
        line += QStringLiteral(": ") + safe_text(todo);
    if (!line.endsWith(QLatin1Char('.')))
        line += QLatin1Char('.');
    error_ = line;
    put(stderr, QString::fromLatin1(cli_program_name()) + QStringLiteral(": ") + line + QLatin1Char('\n'));
    return exit;
}

int CliOutput::fail_result(int result, const QString &detail, const QString &todo)
{
    const ResultExitRow &row = result_exit(result);
    QString cause;
    // The error line is English throughout: its detail and next step are, so the window's
    // message is not translated here (the text lines of a translated run are).
    if (const char *message = result_message(result))
        cause = QString::fromUtf8(message);
    if (cause.startsWith(QLatin1Char('>')))
        cause.remove(0, 1);
    if (!detail.isEmpty())
        cause += QLatin1Char(' ') + detail;
    if (!todo.isEmpty())
        return fail(row.exit, cause, todo);
    return fail(row.exit, cause, row.todo ? QString::fromLatin1(row.todo) : QString());
}

void CliOutput::set_log_folder(const QString &folder)
{
    log_wanted_ = !folder.isEmpty();
    if (log_wanted_)
        log_.open(folder, QDate::currentDate(), &log_problem_);
}

bool CliOutput::prepare_report(AtomicOutput::Mode mode, QString *why)
{
    if (report_path_.isEmpty())
        return true;
    report_.reset(new AtomicOutput(report_path_, mode));
    if (report_->open())
        return true;
    *why = report_->error();
    report_.reset();
    report_path_.clear(); // nothing to write at the end
    return false;
}

int CliOutput::finish(int exit)
{
    QString unprepared;
    if (!report_ && !report_path_.isEmpty() && !prepare_report(AtomicOutput::Mode::New, &unprepared))
        exit = fail(kExitFile, QStringLiteral("cannot write the report %1 (%2)").arg(report_path_, unprepared),
                    QStringLiteral("check the folder, its permissions and its free space"));
    if (report_) {
        const QByteArray text = (report_lines().join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        const bool written =
            std::fwrite(text.constData(), 1, std::size_t(text.size()), report_->stream()) == std::size_t(text.size());
        const int number = errno;
        QString why;
        if (!written) {
            why = system_reason(number);
            report_->discard();
        } else if (!report_->commit()) {
            why = report_->error();
        }
        if (!why.isEmpty())
            exit = fail(kExitFile, QStringLiteral("cannot write the report %1 (%2)").arg(report_path_, why),
                        QStringLiteral("check the folder, its permissions and its free space"));
        report_.reset();
    }
    if (json_) {
        put_provenance(object_, provenance_);
        object_.insert(QStringLiteral("command"), command_);
        object_.insert(QStringLiteral("exit_code"), exit);
        object_.insert(QStringLiteral("result"), QString::fromLatin1(exit_meaning(exit)));
        if (!error_.isEmpty())
            object_.insert(QStringLiteral("error"), error_);
        object_.insert(QStringLiteral("report"), QJsonArray::fromStringList(lines_));
        put_json(object_);
    }
    // A reader gone away is a failure of the run like any file that cannot be written: the
    // transfer was stopped, its temporary file removed, and the log says why.
    if (g_lost_stream) {
        const QString which =
            g_lost_stream == stdout ? QStringLiteral("standard output") : QStringLiteral("standard error");
        exit = fail(kExitFile,
                    QStringLiteral("%1 was closed (%2); the run was stopped").arg(which, system_reason(g_lost_errno)),
                    QStringLiteral("keep the reading end open until the run ends, or pass --quiet"));
    }
    if (log_wanted_) {
        // The log keeps the text whatever stdout got (--json, --quiet); one entry per run.
        const QByteArray entry = (report_lines(true).join(QLatin1Char('\n')) + QStringLiteral("\n\n")).toUtf8();
        QString why = log_problem_;
        if (why.isEmpty() && !log_.append(entry, &why) && why.isEmpty())
            why = QStringLiteral("not written");
        if (!why.isEmpty())
            put(stderr, QStringLiteral("%1: cannot add this run to the log (%2); the run itself is not affected.\n")
                            .arg(QString::fromLatin1(cli_program_name()), why));
    }
    return exit;
}

void print_usage_json(const Provenance &provenance, const QString &command, const QString &error)
{
    QJsonObject o;
    put_provenance(o, provenance);
    o.insert(QStringLiteral("command"), command.isEmpty() ? QJsonValue() : QJsonValue(command));
    o.insert(QStringLiteral("exit_code"), int(kExitUsage));
    o.insert(QStringLiteral("result"), QString::fromLatin1(exit_meaning(kExitUsage)));
    o.insert(QStringLiteral("error"), error);
    o.insert(QStringLiteral("report"), QJsonArray());
    put_json(o);
}
