#include "submission.h"

#include "client/link.h"
#include "client/session.h"
#include "client/waiting.h"
#include "platform/failure.h"
#include "platform/messagebox.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"
#include "utility/spacetrim.h"
#include "windows/controlproperties.h"
#include "windows/fmain.h"

#include <QLabel>
#include <QLineEdit>

#include <array>
#include <exception>
#include <optional>

namespace 验证码和提交关键词 {
namespace {

const QString kSeparator = QStringLiteral("[*]");
const QString kNoAnswer = QStringLiteral("服务器没有响应，请检查网络后再试");
// What Lyzm reads before its first captcha.
const QString kNoCaptcha = QStringLiteral("XXXXXX");

QString send(client::Session& session, const QString& message) {
    const client::ServerWait wait(session.activity());
    return mycode_instance().XMLHttpRequest(
        QStringLiteral("POST"), session.link().base_url() + QStringLiteral("tijiao.asp"), message);
}

void report(const QString& result, const QString& description) {
    platform::showMessageBox(result + QLatin1Char(':') + description);
}

// Returns the reply, which holds a captcha when it is shown.
QString fetchCaptcha(client::Session& session) {
    Fmain& window = session.window();
    windows::setCaption(window.Lyzm(), QStringLiteral("正在更新.."));
    const QString reply = send(session, captchaRequest(session.link().install_key()));
    if (reply.contains(QLatin1String("login_ok"))) {
        windows::setCaption(window.Lyzm(), captchaOf(reply) + QStringLiteral("  "));
    }
    return reply;
}

// Returns the result text to report, or a null text when nothing is to be reported. Every
// step that can fail comes before a result is reached.
QString submitForm(client::Session& session) {
    Fmain& window = session.window();
    std::array<QString, 4> texts;
    for (qint16 i = 0; i < 4; ++i) {
        texts[i] = window.Tip(i)->text();
    }
    const FormMessage form =
        formMessage(texts, windows::caption(window.Lyzm()), session.link().install_key());
    if (!form.refusal.isNull()) {
        return form.refusal;
    }
    const QString reply = send(session, form.message);
    switch (replyVerdict(reply)) {
        case Verdict::CaptchaRefused:
            return QStringLiteral("验证码错误");
        case Verdict::Accepted:
            windows::setCaption(window.Lyzm(), captchaOf(reply) + QStringLiteral("  "));
            for (qint16 i = 0; i < 4; ++i) {
                window.Tip(i)->setText(QString());
            }
            return QStringLiteral("提交完成");
        case Verdict::Neither:
            break;
    }
    if (reply.isEmpty()) {
        // Nothing answered (no connection, a time-out, a status other than 200): the user
        // cannot tell otherwise whether the keyword was registered. The entries keep what
        // was typed.
        platform::showMessageBox(kNoAnswer);
    }
    return QString();
}

}  // namespace

QString captchaRequest(const QString& installKey) {
    return QStringLiteral("[*]1[*]验证码6位[*]关键词[*]网址[*]邮箱[*]") + installKey + kSeparator;
}

FormMessage formMessage(const std::array<QString, 4>& boxTexts, const QString& captchaCaption,
                        const QString& installKey) {
    std::array<QString, 4> values;
    bool empty = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        QString text = boxTexts[i];
        text.remove(QStringLiteral("\r\n"));
        values[i] = withoutOuterSpaces(text);
        empty = empty || values[i].isEmpty();
    }
    if (empty) {
        return {QStringLiteral("请输入完整后在点提交"), QString()};
    }
    QString shown = captchaCaption;
    shown.remove(QLatin1Char(' '));
    if (shown != values[3]) {
        return {QStringLiteral("验证码错误"), QString()};
    }
    // A value holding the separator would shift the message's fields, and the service
    // would confirm a submission other than the one typed.
    for (const QString& value : values) {
        if (value.contains(kSeparator)) {
            return {QStringLiteral("输入内容不能包含[*]"), QString()};
        }
    }
    return {QString(), QStringLiteral("[*]2[*]") + values[3] + kSeparator + values[0] + kSeparator +
                           values[1] + kSeparator + values[2] + kSeparator + installKey +
                           kSeparator};
}

Verdict replyVerdict(const QString& reply) {
    if (reply.contains(QLatin1String("login_err"))) {
        return Verdict::CaptchaRefused;
    }
    return reply.contains(QLatin1String("login_ok")) ? Verdict::Accepted : Verdict::Neither;
}

QString captchaOf(const QString& reply) {
    const QStringList parts = reply.split(kSeparator);
    if (parts.size() < 3) {
        throw Failure::subscriptOutOfRange();
    }
    return parts.at(2);
}

void captcha_and_submit(client::Session& session, qint32 mode) {
    if (mode != 1 && mode != 2) {
        return;
    }
    // What a trapped failure reports: no result has been reached when one is raised.
    const QString unknown = QStringLiteral("未知错误");
    try {
        if (mode == 1) {
            fetchCaptcha(session);
        } else if (mode == 2) {
            const QString outcome = submitForm(session);
            if (!outcome.isNull()) {
                report(outcome, QString());
            }
        }
    } catch (const Failure& failure) {
        report(unknown, failure.description());
    } catch (const std::exception&) {
        report(unknown, QString());
    }
}

void renewCaptcha(client::Session& session) {
    bool shown = false;
    bool answered = true;
    std::optional<QString> failure;  // the description of what was raised
    try {
        const QString reply = fetchCaptcha(session);
        shown = reply.contains(QLatin1String("login_ok"));
        answered = !reply.isEmpty();
    } catch (const Failure& raised) {
        failure = raised.description();
    } catch (const std::exception&) {
        failure = QString();
    }
    if (!shown) {
        // Set before the box takes the keyboard: "正在更新.." would say that a captcha is
        // still on its way, and a press on this caption renews it once the network is back.
        windows::setCaption(session.window().Lyzm(), kNoCaptcha);
    }
    if (failure) {
        report(QStringLiteral("未知错误"), *failure);
    } else if (!answered) {
        platform::showMessageBox(kNoAnswer);
    }
}

}  // namespace 验证码和提交关键词
