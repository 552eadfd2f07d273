// keyword-client: checks its command line and deployment, then runs the main window.

#include "client/commandline.h"
#include "client/deployment.h"
#include "client/globals.h"
#include "client/mainwindowevents.h"
#include "platform/application.h"
#include "platform/runtime.h"
#include "platform/webengineenv.h"
#include "windows/fmain.h"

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

    // The web view's engine shares OpenGL contexts and must be prepared before the
    // application object exists.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::prepareWebEngine();
    platform::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("keyword-client"));
    platform::installRuntime(load.deployment->runtimeOptions());
    软件初始化::use_deployment(*load.deployment);

    Fmain window(load.deployment->support_qq_number);
    client::connectMainWindow(window);
    window.show();
    return app.exec();
}
