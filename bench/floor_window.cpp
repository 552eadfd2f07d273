// floor_window: the least a Qt Widgets program does to put a window of the client's size on
// the screen and make the client's three start-up exchanges, the floor of the time to an
// interactive window.
//
//   floor_window --report FILE --base URL
//
// Shows one empty 655 x 703 window. After its first paint it waits the 20 ms that the
// client's start-up timer waits, then makes the exchanges of the client's start-up in this
// process with libcurl, as the client does, one after the other on the window's thread:
// GET URL + "list.txt", POST the install key to URL + "ip.asp", POST a captcha request to
// URL + "tijiao.asp". It then changes the window. It reports (see startupreport.h)
// "first_paint", "exchanges" when they begin, "list_txt", "ip_asp" and "tijiao_asp" as each
// ends, and "interactive" at the paint that shows the change; then leaves with status 0.
// Status 1 when an exchange fails or the captcha request is not answered with login_ok.

#include "startupreport.h"

#include <curl/curl.h>

#include <QApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The client's escaping of a form field: ASCII letters, digits and -_.!~*'() pass, other
// units up to 0xFE become %XX and the rest %uXXXX.
std::string escaped(const QString& text) {
    std::string out;
    char unit[8];
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x80 && (std::isalnum(code) || std::strchr("-_.!~*'()", code) != nullptr)) {
            out += static_cast<char>(code);
        } else if (code <= 0xFE) {
            std::snprintf(unit, sizeof unit, "%%%02X", unsigned{code});
            out += unit;
        } else {
            std::snprintf(unit, sizeof unit, "%%u%04X", unsigned{code});
            out += unit;
        }
    }
    return out;
}

size_t keep(char* data, size_t size, size_t count, void* reply) {
    static_cast<std::string*>(reply)->append(data, size * count);
    return size * count;
}

// One exchange on a connection of its own, as the client makes each; the reply's bytes,
// or false when it did not end with status 200.
bool exchange(const std::string& url, const std::string* form, std::string& reply) {
    const std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
    CURL* curl = handle.get();
    if (curl == nullptr) {
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    if (form != nullptr) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form->size()));
    }
    long status = 0;
    return curl_easy_perform(curl) == CURLE_OK &&
           curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
}

class Window : public QWidget {
public:
    Window(startupreport::Report& report, std::string base) : m_report(report), m_base(base) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_painted) {
            m_painted = true;
            m_report.moment("first_paint");
            QTimer::singleShot(20, this, [this] {
                m_report.moment("exchanges");
                exchanges();
            });
        } else if (m_ready) {
            m_report.moment("interactive");
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
    }

private:
    void exchanges() {
        const QString key =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
            QStringLiteral("*%1").arg(QRandomGenerator::global()->bounded(100000), 5, 10,
                                      QLatin1Char('0'));
        const std::string keyForm = "id=" + escaped(key);
        const std::string captchaForm =
            "id=" + escaped(QStringLiteral("[*]1[*]验证码6位[*]关键词[*]网址[*]邮箱[*]") + key +
                            QStringLiteral("[*]"));
        std::string document, registered, captcha;
        const bool ok = exchange(m_base + "list.txt", nullptr, document) &&
                        (m_report.moment("list_txt"), true) &&
                        exchange(m_base + "ip.asp", &keyForm, registered) &&
                        (m_report.moment("ip_asp"), true) &&
                        exchange(m_base + "tijiao.asp", &captchaForm, captcha) &&
                        (m_report.moment("tijiao_asp"), true) &&
                        captcha.find("login_ok") != std::string::npos;
        if (!ok) {
            std::fputs("floor_window: an exchange failed or the captcha was refused\n", stderr);
            QApplication::exit(1);
            return;
        }
        // What the client shows now: the window changes, and its next paint is the moment.
        m_ready = true;
        update();
    }

    startupreport::Report& m_report;
    std::string m_base;
    bool m_painted = false;
    bool m_ready = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || std::strcmp(argv[1], "--report") != 0 || std::strcmp(argv[3], "--base") != 0) {
        std::fputs("usage: floor_window --report FILE --base URL\n", stderr);
        return 2;
    }
    startupreport::Report report(argv[2]);
    if (!report.ok()) {
        std::fprintf(stderr, "floor_window: cannot write %s\n", argv[2]);
        return 2;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    Window window(report, argv[4]);
    window.setFixedSize(655, 703);
    window.show();
    return app.exec();
}
