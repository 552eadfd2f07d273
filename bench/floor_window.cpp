// floor_window: the least a Qt Widgets program does to put a window of the client's size
// on the screen. bench/startup adds to its time the three HTTP exchanges of the client's
// start-up, done with curl, to make the floor of the time to an interactive window.
//
//   floor_window --report FILE
//
// Shows one empty 655 x 703 window and reports (see startupreport.h) "first_paint" at the
// window's first paint, then leaves with status 0.

#include "startupreport.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

class Window : public QWidget {
public:
    explicit Window(startupreport::Report& report) : m_report(report) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_painted) {
            m_painted = true;
            m_report.moment("first_paint");
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
    }

private:
    startupreport::Report& m_report;
    bool m_painted = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--report") != 0) {
        std::fputs("usage: floor_window --report FILE\n", stderr);
        return 2;
    }
    startupreport::Report report(argv[2]);
    if (!report.ok()) {
        std::fprintf(stderr, "floor_window: cannot write %s\n", argv[2]);
        return 2;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    Window window(report);
    window.setFixedSize(655, 703);
    window.show();
    return app.exec();
}
