#include "window_args.h"

#include "translation_choice.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

int usage(const QString &program, const QString &what)
{
    std::fprintf(stderr, "%s: %s; run '%s --help' for the options.\n", qPrintable(program), qPrintable(what),
                 qPrintable(program));
    return 1;
}

} // namespace

int parse_window_args(const QString &program, const QStringList &arguments, WindowArgs *args)
{
    QCommandLineParser parser;
    // Qt's own single-dash words (-reverse, -style) must not read as bundles of -v, -h, ….
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("The Quorin window: WonderSwan cartridges through the USB cartridge adapter.\n"
                       "The command-line programs are quorin-cli and quorin-demo-cli (man quorin-cli)."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption lang(QStringLiteral("lang"),
                                  QStringLiteral("Language of the window: ja, zh or en. Without it: a translation "
                                                 "file beside the program, else the language chosen in the console's "
                                                 "menu, else the system's."),
                                  QStringLiteral("LANG"));
    parser.addOption(lang);
    // Qt's own options (-style fusion, -platform offscreen) are unknown here and pass on to
    // the QApplication; a value of ours that is missing or wrong is an error.
    parser.parse(arguments);
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(program), qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (parser.unknownOptionNames().isEmpty() && !parser.errorText().isEmpty())
        return usage(program, parser.errorText());
    if (parser.isSet(lang)) {
        const QString value = parser.value(lang);
        if (!language_row(value))
            return usage(program, QStringLiteral("--lang %1: not a language of the program (ja, zh or en)").arg(value));
        args->lang = value;
    }
    return -1;
}
