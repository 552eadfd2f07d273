#include "submission.h"

#include "client/globals.h"
#include "client/startsequence.h"
#include "platform/failure.h"
#include "platform/messagebox.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"
#include "utility/spacetrim.h"
#include "windows/controlmodel.h"
#include "windows/fmain.h"

#include <QLabel>
#include <QLineEdit>

#include <array>
#include <exception>

namespace 验证码和提交关键词 {
namespace {

const QString kSeparator = QStringLiteral("[*]");

QString send(const QString& message) {
    return mycode_instance().XMLHttpRequest(
        QStringLiteral("POST"), 软件初始化::base_url + QStringLiteral("tijiao.asp"), message);
}

// The captcha that an accepted reply carries: its third part cut at "[*]".
QString captchaOf(const QString& reply) {
    const QStringList parts = reply.split(kSeparator);
    if (parts.size() < 3) {
        throw Failure::subscriptOutOfRange();
    }
    return parts.at(2);
}

void report(const QString& result, const QString& description) {
    platform::showMessageBox(result + QLatin1Char(':') + description);
}

void fetchCaptcha(Fmain& window) {
    windows::setCaption(window.Lyzm(), QStringLiteral("正在更新.."));
    const QString message = QStringLiteral("[*]1[*]验证码6位[*]关键词[*]网址[*]邮箱[*]") +
                            软件初始化::install_key + kSeparator;
    const QString reply = send(message);
    if (reply.contains(QLatin1String("login_ok"))) {
        windows::setCaption(window.Lyzm(), captchaOf(reply) + QStringLiteral("  "));
    }
}

// Returns the result text to report, or a null text when nothing is to be reported.
QString submitForm(Fmain& window, QString& result) {
    std::array<QString, 4> values;
    bool empty = false;
    for (qint16 i = 0; i < 4; ++i) {
        QString text = window.Tip(i)->text();
        text.remove(QStringLiteral("\r\n"));
        values[i] = withoutOuterSpaces(text);
        empty = empty || values[i].isEmpty();
    }
    if (empty) {
        return result = QStringLiteral("请输入完整后在点提交");
    }
    QString shown = windows::caption(window.Lyzm());
    shown.remove(QLatin1Char(' '));
    if (shown != values[3]) {
        return result = QStringLiteral("验证码错误");
    }
    // A value holding the separator would shift the message's fields, and the service
    // would confirm a submission other than the one typed.
    for (const QString& value : values) {
        if (value.contains(kSeparator)) {
            return result = QStringLiteral("输入内容不能包含[*]");
        }
    }
    const QString message = QStringLiteral("[*]2[*]") + values[3] + kSeparator + values[0] +
                            kSeparator + values[1] + kSeparator + values[2] + kSeparator +
                            软件初始化::install_key + kSeparator;
    const QString reply = send(message);
    if (reply.contains(QLatin1String("login_err"))) {
        return result = QStringLiteral("验证码错误");
    }
    if (reply.contains(QLatin1String("login_ok"))) {
        windows::setCaption(window.Lyzm(), captchaOf(reply) + QStringLiteral("  "));
        result = QStringLiteral("提交完成");
        for (qint16 i = 0; i < 4; ++i) {
            window.Tip(i)->setText(QString());
        }
        return result;
    }
    return QString();
}

}  // namespace

void captcha_and_submit(qint32 mode) {
    if (mode != 1 && mode != 2) {
        return;
    }
    QString result = QStringLiteral("未知错误");
    try {
        Fmain& window = 联网_采集_登记_共享模块::main_window();
        if (mode == 1) {
            fetchCaptcha(window);
        } else if (mode == 2) {
            const QString outcome = submitForm(window, result);
            if (!outcome.isNull()) {
                report(outcome, QString());
            }
        }
    } catch (const Failure& failure) {
        report(result, failure.description());
    } catch (const std::exception&) {
        report(result, QString());
    }
}

}  // namespace 验证码和提交关键词
