// startup_probe: keyword-client itself (client::runProgram, the same code as the program),
// watched by bench/startup through the window-ready hook. It changes nothing in the
// start-up: it only installs event filters and one signal connection, and starts a timer
// of its own only when asked to measure responsiveness.
//
//   startup_probe --probe-report FILE [--probe-linger MS] [--probe-deadline MS]
//                 [--probe-ticks] [keyword-client's own options...]
//
// The report (see startupreport.h) gets these moments, in CLOCK_MONOTONIC nanoseconds:
//   ready        the hook ran: the window is built and connected, not yet shown
//   first_paint  the main window's first paint
//   sequence     the first tick of Timer_load, when the start sequence begins
//   linked       the submit button C_gn(0) became enabled (the server link succeeded)
//   interactive  the first paint of Lyzm or C_gn(0) at which Lyzm shows a captcha (neither
//                "XXXXXX" nor "正在更新..") and C_gn(0) is enabled
//   engine       the web view has loaded the browser engine and made its page (its
//                innerWidgetChanged), in steps on the window thread
//   step_NAME    the end of each step of the engine's start (DemoView::engineStartStep,
//                spaces in its name as "_"), and with it
//   took_NAME    the step's own nanoseconds
//   page         the web view's load-finished of pic_show.html, with view_size W H
//   page_complete the view's DocumentComplete for it (scroll bars off)
//   end          the probe ends the program, --probe-linger MS after both interactive
//                and page_complete (default 0)
// With --probe-ticks a 10 ms timer runs from the hook on, and the report gets
//   gap_link_us  the longest interval between two ticks, or between the last tick and
//                linked, while the server link runs: from the first tick after both the
//                first paint and the sequence's start, to linked
//   link_window_us, link_ticks  that window's length and its number of ticks
//   gap_all_us   the longest interval between two ticks from the hook to the end, and
//   gap_all_end  the moment that interval ended
// When interactive and page_complete have not both come after --probe-deadline MS
// (default 30000), the report gets "timeout" and the probe ends with status 1.
//
// The program is ended the way closing the window ends it (platform::endProgramNow).

#include "startupreport.h"

#include "client/program.h"
#include "platform/programexit.h"
#include "windows/fmain.h"

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using startupreport::monotonicNs;

struct ProbeOptions {
    std::string report;
    int lingerMs = 0;
    int deadlineMs = 30000;
    bool ticks = false;
};

class Probe : public QObject {
public:
    explicit Probe(const ProbeOptions& options) : m_options(options), m_report(options.report) {}

    bool ok() const { return m_report.ok(); }

    void attach(Fmain& window) {
        m_report.moment("ready");
        m_window = &window;
        m_lyzm = window.Lyzm();
        m_submit = window.C_gn(0);
        m_window->installEventFilter(this);
        window.Timer_load()->installEventFilter(this);
        m_lyzm->installEventFilter(this);
        m_submit->installEventFilter(this);

        DemoView* view = window.Web1();
        QObject::connect(view, &DemoView::innerWidgetChanged, this, [this] {
            if (!m_engine) {
                m_engine = true;
                m_report.moment("engine");
            }
        });
        QObject::connect(view, &DemoView::engineStartStep, this,
                         [this](const QString& step, qint64 nanoseconds) {
                             const std::string name =
                                 QString(step).replace(u' ', u'_').toStdString();
                             m_report.moment(("step_" + name).c_str());
                             m_report.line(("took_" + name).c_str(), nanoseconds);
                         });
        QObject::connect(view, &DemoView::loadFinished, this, [this, view](bool ok) {
            if (ok && !m_page && isDemoPage(view->url())) {
                m_page = true;
                m_report.moment("page");
                m_report.line("view_size", view->width(), view->height());
            }
        });
        QObject::connect(view, &DemoView::DocumentComplete, this, [this](const QUrl& url) {
            if (!m_pageComplete && isDemoPage(url)) {
                m_pageComplete = true;
                m_report.moment("page_complete");
                finishWhenDone();
            }
        });

        if (m_options.ticks) {
            auto* ticks = new QTimer(this);
            ticks->setTimerType(Qt::PreciseTimer);
            ticks->setInterval(10);
            QObject::connect(ticks, &QTimer::timeout, this, [this] { tick(); });
            ticks->start();
        }
        QTimer::singleShot(m_options.deadlineMs, this, [this] {
            m_report.line("timeout", m_options.deadlineMs);
            std::fflush(nullptr);
            std::_Exit(1);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == m_window && type == QEvent::Paint && !m_firstPaint) {
            m_firstPaint = true;
            m_report.moment("first_paint");
        } else if (watched == m_window->Timer_load() && type == QEvent::Timer && !m_sequence) {
            m_sequence = true;
            m_report.moment("sequence");
        } else if (watched == m_submit && type == QEvent::EnabledChange && !m_linked &&
                   m_submit->isEnabled()) {
            m_linked = true;
            const std::int64_t now = monotonicNs();
            m_report.line("linked", now);
            closeLinkWindow(now);
        }
        if ((watched == m_lyzm || watched == m_submit) && type == QEvent::Paint && !m_interactive &&
            showsCaptcha()) {
            m_interactive = true;
            m_report.moment("interactive");
            finishWhenDone();
        }
        return false;
    }

private:
    static bool isDemoPage(const QUrl& url) {
        return url.fileName() == QLatin1String("pic_show.html");
    }

    bool showsCaptcha() const {
        const QString shown = m_lyzm->text().trimmed();
        return !shown.isEmpty() && shown != QLatin1String("XXXXXX") &&
               shown != QStringLiteral("正在更新..") && m_submit->isEnabled();
    }

    void tick() {
        const std::int64_t now = monotonicNs();
        if (m_lastTick != 0 && now - m_lastTick > m_gapAll) {
            m_gapAll = now - m_lastTick;
            m_gapAllEnd = now;
        }
        if (!m_windowOpen && !m_windowClosed && m_firstPaint && m_sequence) {
            m_windowOpen = true;
            m_windowStart = now;
        } else if (m_windowOpen) {
            m_gapLink = std::max(m_gapLink, now - m_lastTick);
            ++m_linkTicks;
        }
        m_lastTick = now;
    }

    void closeLinkWindow(std::int64_t now) {
        if (m_windowOpen) {
            m_gapLink = std::max(m_gapLink, now - m_lastTick);
            m_windowEnd = now;
        }
        m_windowOpen = false;
        m_windowClosed = true;
    }

    void finishWhenDone() {
        if (!m_interactive || !m_pageComplete || m_finishing) {
            return;
        }
        m_finishing = true;
        QTimer::singleShot(m_options.lingerMs, this, [this] {
            if (m_options.ticks) {
                if (m_windowEnd != 0) {
                    m_report.line("gap_link_us", m_gapLink / 1000);
                    m_report.line("link_window_us", (m_windowEnd - m_windowStart) / 1000);
                    m_report.line("link_ticks", m_linkTicks);
                }
                m_report.line("gap_all_us", m_gapAll / 1000);
                m_report.line("gap_all_end", m_gapAllEnd);
            }
            m_report.moment("end");
            platform::endProgramNow();
        });
    }

    const ProbeOptions m_options;
    startupreport::Report m_report;
    Fmain* m_window = nullptr;
    QLabel* m_lyzm = nullptr;
    QPushButton* m_submit = nullptr;

    bool m_firstPaint = false;
    bool m_sequence = false;
    bool m_linked = false;
    bool m_interactive = false;
    bool m_page = false;
    bool m_pageComplete = false;
    bool m_engine = false;
    bool m_finishing = false;

    std::int64_t m_lastTick = 0;
    std::int64_t m_gapAll = 0;
    std::int64_t m_gapAllEnd = 0;
    std::int64_t m_gapLink = 0;
    bool m_windowOpen = false;
    bool m_windowClosed = false;
    std::int64_t m_windowStart = 0;
    std::int64_t m_windowEnd = 0;
    long long m_linkTicks = 0;
};

bool takeNumber(const char* text, int& value) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < 0 || number > 3600000) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

int usage() {
    std::fputs(
        "usage: startup_probe --probe-report FILE [--probe-linger MS] [--probe-deadline MS]\n"
        "                     [--probe-ticks] [keyword-client options...]\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ProbeOptions options;
    // The probe's own options are taken out; the rest goes to the program as it came.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--probe-report") == 0 && hasValue) {
            options.report = argv[++i];
        } else if (std::strcmp(argv[i], "--probe-linger") == 0 && hasValue) {
            if (!takeNumber(argv[++i], options.lingerMs)) {
                return usage();
            }
        } else if (std::strcmp(argv[i], "--probe-deadline") == 0 && hasValue) {
            if (!takeNumber(argv[++i], options.deadlineMs)) {
                return usage();
            }
        } else if (std::strcmp(argv[i], "--probe-ticks") == 0) {
            options.ticks = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (options.report.empty()) {
        return usage();
    }
    Probe probe(options);
    if (!probe.ok()) {
        std::fprintf(stderr, "startup_probe: cannot write %s\n", options.report.c_str());
        return 2;
    }
    rest.push_back(nullptr);

    client::ProgramHooks hooks;
    hooks.windowReady = [&probe](Fmain& window) { probe.attach(window); };
    return client::runProgram(static_cast<int>(rest.size()) - 1, rest.data(), hooks);
}
