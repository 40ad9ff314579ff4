#include "provenance.h"

#include "commands.h"
#include "safe_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>

namespace {

// One line for each combination of what is known about the adapter.
struct AdapterLine {
    bool serial_known;
    bool firmware_known;
    const char *text; // %1 serial or firmware, %2 firmware
};
const AdapterLine kAdapterLines[] = {
    {true, true, QT_TRANSLATE_NOOP("Gui", "Adapter: serial %1, firmware %2")},
    {true, false, QT_TRANSLATE_NOOP("Gui", "Adapter: serial %1, firmware not read")},
    {false, true, QT_TRANSLATE_NOOP("Gui", "Adapter: serial unknown, firmware %1")},
    {false, false, QT_TRANSLATE_NOOP("Gui", "Adapter: serial unknown, firmware not read")},
};

QString gui(const char *text) { return QCoreApplication::translate("Gui", text); }

} // namespace

QString program_version() { return QStringLiteral(QUORIN_VERSION); }

Provenance provenance_now(const QString &program, const QStringList &arguments)
{
    Provenance p;
    p.program = program;
    p.version = program_version();
    p.time = QDateTime::currentDateTime();
    p.arguments = arguments;
    return p;
}

QString iso_time_with_offset(const QDateTime &time)
{
    const int offset = time.offsetFromUtc();
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// $'…' with escapes, for an argument that holds control characters or marks that move the
// text: a line break in a file name must not start a line of its own in a report or a log.
QString escaped_argument(const QString &a)
{
    QString out = QStringLiteral("$'");
    for (const QChar c : a) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
            out += QLatin1Char('\\') + c;
        else if (needs_escape(c))
            out += escape_of(c);
        else
            out += c;
    }
    return out + QLatin1Char('\'');
}

} // namespace

QString quoted_command_line(const QStringList &arguments)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./=:,+@%-]+$"));
    QStringList out;
    for (const QString &a : arguments) {
        if (plain.match(a).hasMatch())
            out << a;
        else if (std::any_of(a.begin(), a.end(), needs_escape))
            out << escaped_argument(a);
        else
            out << QLatin1Char('\'') + QString(a).replace(QLatin1String("'"), QLatin1String("'\\''")) + QLatin1Char('\'');
    }
    return out.join(QLatin1Char(' '));
}

QString firmware_text(const DeviceInfo &info)
{
    return QString::asprintf("%d%d.%d%d", info.version[0], info.version[1], info.version[2], info.version[3]);
}

QString adapter_line(const AdapterIdentity &adapter)
{
    if (!adapter.opened)
        return gui(QT_TRANSLATE_NOOP("Gui", "Adapter: no adapter"));
    const bool serial = !adapter.serial.isEmpty();
    const bool firmware = !adapter.firmware.isEmpty();
    for (const AdapterLine &l : kAdapterLines) {
        if (l.serial_known != serial || l.firmware_known != firmware)
            continue;
        // In one call: a serial that holds "%2" must not take the firmware's place.
        if (serial && firmware)
            return gui(l.text).arg(safe_text(adapter.serial), safe_text(adapter.firmware));
        if (serial || firmware)
            return gui(l.text).arg(safe_text(serial ? adapter.serial : adapter.firmware));
        return gui(l.text);
    }
    return QString();
}

QString working_folder_line(const QString &folder)
{
    return gui(QT_TRANSLATE_NOOP("Gui", "Working folder: %1")).arg(safe_text(QDir::toNativeSeparators(folder)));
}

QStringList provenance_lines(const Provenance &p)
{
    QStringList lines;
    lines << gui(QT_TRANSLATE_NOOP("Gui", "Program: %1 %2")).arg(p.program, p.version);
    lines << gui(QT_TRANSLATE_NOOP("Gui", "Date: %1")).arg(iso_time_with_offset(p.time));
    lines << adapter_line(p.adapter);
    if (!p.arguments.isEmpty())
        lines << gui(QT_TRANSLATE_NOOP("Gui", "Command line: %1")).arg(quoted_command_line(p.arguments));
    return lines;
}

void put_provenance(QJsonObject &object, const Provenance &p)
{
    object.insert(QStringLiteral("program"), p.program);
    object.insert(QStringLiteral("version"), p.version);
    object.insert(QStringLiteral("time"), iso_time_with_offset(p.time));
    if (p.adapter.opened) {
        QJsonObject adapter;
        adapter.insert(QStringLiteral("serial"),
                       p.adapter.serial.isEmpty() ? QJsonValue() : QJsonValue(p.adapter.serial));
        adapter.insert(QStringLiteral("firmware"),
                       p.adapter.firmware.isEmpty() ? QJsonValue() : QJsonValue(p.adapter.firmware));
        object.insert(QStringLiteral("adapter"), adapter);
    } else {
        object.insert(QStringLiteral("adapter"), QJsonValue());
    }
    if (!p.arguments.isEmpty())
        object.insert(QStringLiteral("command_line"), quoted_command_line(p.arguments));
}
