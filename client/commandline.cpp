#include "commandline.h"

#include "client_version.h"
#include "platform/httpclient.h"

namespace client {

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine result;
    bool help = false;
    bool version = false;
    bool haveDeployment = false;
    auto fail = [&](const QString& error) {
        CommandLine failed;
        failed.action = CommandLine::Action::Error;
        failed.error = error + QStringLiteral(" (see --help)");
        return failed;
    };
    const QString option = QStringLiteral("--deployment");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
        } else if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            version = true;
        } else if (argument == option || argument.startsWith(option + QLatin1Char('='))) {
            QString file;
            if (argument == option) {
                if (i + 1 >= arguments.size()) {
                    return fail(QStringLiteral("option --deployment needs a file name"));
                }
                file = arguments[++i];
            } else {
                file = argument.mid(option.size() + 1);
            }
            if (file.isEmpty()) {
                return fail(QStringLiteral("option --deployment needs a file name"));
            }
            if (haveDeployment) {
                return fail(QStringLiteral("option --deployment is given twice"));
            }
            haveDeployment = true;
            result.deploymentFile = file;
        } else if (argument.startsWith(QLatin1Char('-'))) {
            return fail(QStringLiteral("unknown option \"%1\"").arg(argument));
        } else {
            return fail(QStringLiteral("unexpected argument \"%1\"").arg(argument));
        }
    }
    if (help) {
        result.action = CommandLine::Action::Help;
    } else if (version) {
        result.action = CommandLine::Action::Version;
    }
    return result;
}

QString helpText() {
    return QStringLiteral(
        "Usage: keyword-client [--deployment FILE]\n"
        "       keyword-client --help | --version\n"
        "\n"
        "Registers a personal keyword with a QQ number and QQ mailbox on the keyword\n"
        "service.\n"
        "\n"
        "Options:\n"
        "  --deployment FILE  read deployment values from FILE, an INI file with a group\n"
        "                     [deployment] and any of the keys server_a_url,\n"
        "                     server_b_url, settings_app_name, support_qq_number,\n"
        "                     app_title, code_page and http_timeout_ms; keys left out\n"
        "                     keep the values this build was configured with\n"
        "  -h, --help         show this help and exit\n"
        "  -v, --version      show the version and exit\n"
        "\n"
        "Exit status: 0 when the client ends normally, 2 for a bad command line or\n"
        "deployment.\n");
}

QString versionText() {
    return QStringLiteral("keyword-client %1 (client version %2)\n")
        .arg(QString::fromLatin1(platform::userAgent().mid(sizeof("keyword-client/") - 1)))
        .arg(kClientVersion);
}

}  // namespace client
