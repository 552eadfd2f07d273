#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

namespace client {
class Session;
}

// moc cannot read identifiers beyond ASCII, so it skips the module names below.
#ifndef Q_MOC_RUN

// The captcha and keyword submission module.
namespace 验证码和提交关键词 {

// Mode 1 fetches a captcha from the link's base_url + "tijiao.asp" and shows it in Lyzm; mode 2
// checks the four boxes and the captcha, submits the keyword and reports the outcome in a
// message box; any other mode does nothing. Never throws: a failure is reported in the
// message box, in both modes.
void captcha_and_submit(client::Session& session, qint32 mode);

// What a press of Lyzm does: mode 1, except that a request which brings no captcha does
// not leave Lyzm at "正在更新..": it goes back to "XXXXXX", the caption it has before the
// first captcha, which a press renews. When nothing answered (no connection, a time-out, a
// status other than 200) the box "服务器没有响应，请检查网络后再试" says so, as it does
// for a submission. Never throws.
void renewCaptcha(client::Session& session);

// The texts captcha_and_submit sends to "tijiao.asp" and reads from it, with no window and
// no network. A message is eight fields joined by "[*]", the first and the last empty.

// The type-1 message, which asks for a captcha.
QString captchaRequest(const QString& installKey);

// The local checks of the form, and the type-2 message. boxTexts are the texts of Tip(0)
// to Tip(3) (keyword, QQ number, mailbox, captcha) as they stand, captchaCaption the
// caption of Lyzm. Each text is cleaned (every CR LF removed, then its outer spaces);
// refusal is the result text of the first check that fails: a value that is empty
// ("请输入完整后在点提交"), a captcha other than the caption without its spaces
// ("验证码错误"), a value holding "[*]" ("输入内容不能包含[*]"). When all pass, refusal
// is null and message is the type-2 message of the cleaned values.
struct FormMessage {
    QString refusal;
    QString message;
};
FormMessage formMessage(const std::array<QString, 4>& boxTexts, const QString& captchaCaption,
                        const QString& installKey);

// What the reply to a submission says: "login_err" anywhere refuses the captcha, whatever
// else it holds; otherwise "login_ok" anywhere accepts the submission.
enum class Verdict { CaptchaRefused, Accepted, Neither };
Verdict replyVerdict(const QString& reply);

// The captcha that an accepted reply carries: its third part cut at "[*]". Throws
// Failure::subscriptOutOfRange() when the reply has fewer than three parts.
QString captchaOf(const QString& reply);

}  // namespace 验证码和提交关键词

#endif  // Q_MOC_RUN
