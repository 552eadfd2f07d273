// floor_webview: the least a Qt WebEngine program does to show the client's demo page.
//
//   floor_webview --report FILE --url URL --size WIDTHxHEIGHT [--linger MS]
//
// Prepares the engine at start-up as a program that links it does (shared OpenGL contexts
// made in the application's constructor) and as the client does (platform::
// prepareWebEngine(), which turns the sandbox off for root only), shows one web view of
// the given size as its window, loads URL at once and reports (see startupreport.h)
// "page" at the view's load-finished. MS milliseconds later (default 0) it ends the way
// the client ends, with status 0; a page that fails to load gives "failed" and status 1.

#include "startupreport.h"

#include "platform/programexit.h"
#include "platform/webengineenv.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int usage() {
    std::fputs("usage: floor_webview --report FILE --url URL --size WIDTHxHEIGHT [--linger MS]\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* reportPath = nullptr;
    const char* url = nullptr;
    int width = 0;
    int height = 0;
    int lingerMs = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--report") == 0) {
            reportPath = argv[i + 1];
        } else if (std::strcmp(argv[i], "--url") == 0) {
            url = argv[i + 1];
        } else if (std::strcmp(argv[i], "--size") == 0) {
            if (std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2) {
                return usage();
            }
        } else if (std::strcmp(argv[i], "--linger") == 0) {
            lingerMs = std::atoi(argv[i + 1]);
        } else {
            return usage();
        }
    }
    if (argc % 2 != 1 || reportPath == nullptr || url == nullptr || width <= 0 || height <= 0) {
        return usage();
    }
    startupreport::Report report(reportPath);
    if (!report.ok()) {
        std::fprintf(stderr, "floor_webview: cannot write %s\n", reportPath);
        return 2;
    }

    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::prepareWebEngine();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QWebEngineView view;
    view.resize(width, height);
    QObject::connect(&view, &QWebEngineView::loadFinished, &app, [&](bool ok) {
        if (!ok) {
            report.line("failed", 1);
            std::fflush(nullptr);
            std::_Exit(1);
        }
        report.moment("page");
        QTimer::singleShot(lingerMs, &app, [] { platform::endProgramNow(); });
    });
    view.load(QUrl(QString::fromLocal8Bit(url)));
    view.show();
    return app.exec();
}
