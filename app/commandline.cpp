#include "app/commandline.h"

#include "base/programinfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

void answerHelpAndVersion(int &argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // Qt's own single-dash options (-platform, -stylesheet) must not be read as bundles of
    // short options: "-stylesheet" would otherwise contain -h.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Unknown options are not an error here: they belong to the application object.
    parser.parse(arguments);
    const bool wantsHelp = parser.isSet(help) || parser.isSet(QStringLiteral("help-all"));
    if (!wantsHelp && !parser.isSet(version))
        return;

    // The parser prints the program name and the usage line from a core application
    // object; it needs no display, and the process ends before any window exists.
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationVersion(program::version());
    if (parser.isSet(version))
        parser.showVersion();
    parser.showHelp();
}
