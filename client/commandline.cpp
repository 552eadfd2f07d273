/*
 * Turns the program's arguments into a CommandLine value and builds the help and version texts.
 * The parser walks the list once, left to right, and the first fault ends it with an Error result.
 * Which action applies is settled only after the whole list has been read, so a faulty argument
 * after --help still gives an error. Nothing here prints, exits or opens a file; the caller acts
 * on the result.
 */
#include "commandline.h"

#include "client_version.h"
#include "platform/httpclient.h"

namespace client {

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine result;
    bool help = false;
    bool version = false;
    bool haveDeployment = false;
    // Starts from a fresh CommandLine, so file names taken before the fault do not reach the
    // caller.
    auto fail = [&](const QString& error) {
        CommandLine failed;
        failed.action = CommandLine::Action::Error;
        failed.error = error + QStringLiteral(" (see --help)");
        return failed;
    };
    // An option that takes a value: "--name VALUE" or "--name=VALUE", given once.
    auto takeValue = [&](qsizetype& i, const QString& name, QString& value, bool& given,
                         QString& error) {
        const QString& argument = arguments[i];
        if (argument == name) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("option %1 needs a file name").arg(name);
                return;
            }
            // Moving the caller's index makes the loop step over the value. That is how the "-" in
            // "--check-document -" is taken as a file name and not as an unknown option.
            value = arguments[++i];
        } else {
            // The extra 1 skips the "=": for "--deployment=a.ini" the name has 12 characters, and
            // the text from index 13 is "a.ini".
            value = argument.mid(name.size() + 1);
        }
        // "--deployment=" is refused like a missing value, because an empty deploymentFile would
        // select the build's deployment.
        if (value.isEmpty()) {
            error = QStringLiteral("option %1 needs a file name").arg(name);
        } else if (given) {
            error = QStringLiteral("option %1 is given twice").arg(name);
        }
        given = true;
    };
    // The "=" belongs to the prefix, so "--deploymentX" does not match and ends as an unknown
    // option.
    auto isOption = [](const QString& argument, const QString& name) {
        return argument == name || argument.startsWith(name + QLatin1Char('='));
    };
    const QString deploymentOption = QStringLiteral("--deployment");
    const QString documentOption = QStringLiteral("--check-document");
    bool haveDocument = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        QString error;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
        } else if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            version = true;
        } else if (isOption(argument, deploymentOption)) {
            takeValue(i, deploymentOption, result.deploymentFile, haveDeployment, error);
        } else if (isOption(argument, documentOption)) {
            takeValue(i, documentOption, result.documentFile, haveDocument, error);
        } else if (argument.startsWith(QLatin1Char('-'))) {
            error = QStringLiteral("unknown option \"%1\"").arg(argument);
        } else {
            error = QStringLiteral("unexpected argument \"%1\"").arg(argument);
        }
        if (!error.isEmpty()) {
            return fail(error);
        }
    }
    // With several of these present, help beats version and version beats the document check. A
    // deployment file alone leaves the action at its default, Run.
    if (help) {
        result.action = CommandLine::Action::Help;
    } else if (version) {
        result.action = CommandLine::Action::Version;
    } else if (haveDocument) {
        result.action = CommandLine::Action::CheckDocument;
    }
    return result;
}

// The keys listed here repeat the table in client/deployment.cpp by hand, so a key added there has
// to be added here too.
QString helpText() {
    return QStringLiteral(
        "Usage: keyword-client [--deployment FILE]\n"
        "       keyword-client [--deployment FILE] --check-document FILE\n"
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
        "  --check-document FILE\n"
        "                     read a configuration document (list.txt) from FILE, or\n"
        "                     standard input for -, in the deployment's code page, and\n"
        "                     print step by step what a client would do with it, with\n"
        "                     no window and no network\n"
        "  -h, --help         show this help and exit\n"
        "  -v, --version      show the version and exit\n"
        "\n"
        "Exit status: 0 when the client ends normally, 2 for a bad command line or\n"
        "deployment. With --check-document: 0 when a client would apply the whole\n"
        "document, 1 when it would stop or end early, 2 when FILE cannot be read.\n");
}

// sizeof counts the terminating null, so 1 is taken off to get the prefix's 15 characters. The cut
// goes by length alone and relies on the user agent beginning with exactly this prefix.
QString versionText() {
    return QStringLiteral("keyword-client %1 (client version %2)\n")
        .arg(QString::fromLatin1(platform::userAgent().mid(sizeof("keyword-client/") - 1)))
        .arg(kClientVersion);
}

}  // namespace client
