// keyword-client: checks its command line and deployment, then runs the client.

#include "client/commandline.h"
#include "client/deployment.h"

#include <cstdio>

namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const client::CommandLine command = client::parseCommandLine(arguments);
    switch (command.action) {
        case client::CommandLine::Action::Help:
            print(stdout, client::helpText());
            return 0;
        case client::CommandLine::Action::Version:
            print(stdout, client::versionText());
            return 0;
        case client::CommandLine::Action::Error:
            print(stderr, QStringLiteral("keyword-client: %1\n").arg(command.error));
            return 2;
        case client::CommandLine::Action::Run:
            break;
    }
    const client::DeploymentLoad load = client::loadDeployment(command.deploymentFile);
    if (!load.deployment) {
        print(stderr, QStringLiteral("keyword-client: %1\n").arg(load.error));
        return 2;
    }
    platform::installRuntime(load.deployment->runtimeOptions());

    // The main window is not part of this build yet: the client stops once its
    // deployment has been checked.
    print(stderr, QStringLiteral(
                      "keyword-client: deployment checked; this build has no main window yet\n"));
    return 0;
}
