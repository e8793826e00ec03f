#include "ui/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

namespace tovrin::ui {
namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

std::optional<std::string> CommandLineAnswer(int argc, const char* const* argv, std::string_view name,
                                             std::string_view version, std::string_view description,
                                             std::string_view notice) {
    QStringList arguments;
    for (int i = 0; i < argc && argv[i] != nullptr; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.isEmpty()) arguments << FromUtf8(name);

    // The answers read these; the application object does not exist yet.
    QCoreApplication::setApplicationName(FromUtf8(name));
    QCoreApplication::setApplicationVersion(FromUtf8(version));

    QCommandLineParser parser;
    parser.setApplicationDescription(FromUtf8(description));
    // Qt's own options start with one dash (-stylesheet, -reverse); read as
    // bundles of short options they would hide an -h or a -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Qt's own help option also offers --help-all, which lists the toolkit's
    // options only when the toolkit is already running.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption versionOption = parser.addVersionOption();
    // Unknown options and stray words are not errors here: they are ignored.
    [[maybe_unused]] const bool clean = parser.parse(arguments);
    if (parser.isSet(help)) {
        // Without an application object the parser cannot know the program's name.
        return parser.helpText().replace(QStringLiteral("<executable_name>"), FromUtf8(name)).toStdString();
    }
    if (parser.isSet(versionOption)) {
        return (FromUtf8(name) + QLatin1Char(' ') + FromUtf8(version) + QLatin1Char('\n') + FromUtf8(notice))
            .toStdString();
    }
    return std::nullopt;
}

}  // namespace tovrin::ui
