#include "program.h"

#include "client/commandline.h"
#include "client/deployment.h"
#include "client/documentcheck.h"
#include "client/mainwindowevents.h"
#include "client/session.h"
#include "platform/application.h"
#include "platform/displayloss.h"
#include "platform/fontwarmup.h"
#include "platform/httpclient.h"
#include "platform/interfacelanguage.h"
#include "platform/startenvironment.h"
#include "platform/webengineenv.h"
#include "windows/firstpaint.h"
#include "windows/fmain.h"

#include <cstdio>

namespace client {

namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

}  // namespace

int runProgram(int argc, char** argv, const ProgramHooks& hooks) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const CommandLine command = parseCommandLine(arguments);
    switch (command.action) {
        case CommandLine::Action::Help:
            print(stdout, helpText());
            return 0;
        case CommandLine::Action::Version:
            print(stdout, versionText());
            return 0;
        case CommandLine::Action::Error:
            print(stderr, QStringLiteral("keyword-client: %1\n").arg(command.error));
            return 2;
        case CommandLine::Action::CheckDocument:
        case CommandLine::Action::Run:
            break;
    }
    const DeploymentLoad load = loadDeployment(command.deploymentFile);
    if (!load.deployment) {
        print(stderr, QStringLiteral("keyword-client: %1\n").arg(load.error));
        return 2;
    }
    if (command.action == CommandLine::Action::CheckDocument) {
        return checkDocumentFile(command.documentFile, *load.deployment);
    }

    // Before anything changes the environment: programs started for the user get it.
    platform::rememberStartEnvironment();
    // Before any other thread runs: these change the environment, which a thread reading
    // it meanwhile (fontconfig's) could find half changed.
    platform::useUtf8CharacterType();
    // Only the engine's switches are set here, the engine itself is not loaded; a proxy
    // variable that cannot be used is reported now, since the start-up's first exchange
    // already goes through it.
    platform::prepareWebEngine();
    // The fonts' configuration is read while the toolkit connects to the display; the web
    // view's engine is loaded when the page is first shown, not here.
    platform::startReadingFontConfiguration();
    platform::quietToolkitDiagnostics();
    platform::Application app(argc, argv);
    // Whatever the program is doing when the display goes, it ends there and then; the
    // engine's threads are not left running under a process that takes itself down.
    platform::endAtOnceWhenTheDisplayIsLost();
    QApplication::setApplicationName(QStringLiteral("keyword-client"));
    // The interface is Chinese on every desktop, the toolkit's own texts included.
    platform::useChineseInterface(app);
    // Matches the window to its launcher entry, keyword-client.desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("keyword-client"));
    // The run's context: the platform takes the deployment's options from it, once, and
    // the main window is made; the handlers and the start sequence are handed it.
    Session session(*load.deployment);
    connectMainWindow(session);
    if (hooks.windowReady) {
        hooks.windowReady(session.window());
    }
    session.window().show();
    // The start sequence waits for the main window's start timer; the first exchange's
    // set-up is done meanwhile, once the window is drawn.
    windows::afterFirstPaint(&session.window(), [] { platform::prepareHttp(); });
    return app.exec();
}

}  // namespace client
