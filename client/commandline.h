#pragma once

#include <QString>
#include <QStringList>

// The command line of keyword-client:
//   keyword-client [--deployment FILE]
//   keyword-client [--deployment FILE] --check-document FILE|-
//   keyword-client --help | --version
namespace client {

struct CommandLine {
    enum class Action { Run, CheckDocument, Help, Version, Error };
    Action action = Action::Run;
    QString deploymentFile;  // empty: the build's deployment
    QString documentFile;    // for Action::CheckDocument; "-" is standard input
    QString error;           // one line, for Action::Error
};

// arguments[0] is the program's name. An unknown option, a missing file name or a stray
// argument gives Action::Error; --help wins over --version.
CommandLine parseCommandLine(const QStringList& arguments);

QString helpText();
QString versionText();

}  // namespace client
