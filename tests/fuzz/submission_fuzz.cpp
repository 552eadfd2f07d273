// The texts of "tijiao.asp" (client/submission.h): the reply's verdict and captcha, and
// the messages built from arbitrary box texts.
//
// Input, cut at zero bytes (fuzzFields, see fuzzsupport.h): the reply, the texts of the
// four boxes (keyword, QQ number, mailbox, captcha), the caption of the captcha label and
// the install key. A caption that the input leaves out is the captcha box's cleaned text
// and two spaces, as the label shows a captcha, so that the form gets past that check; a
// left-out install key is one like those the client makes.
//
// Properties:
// - replyVerdict: "login_err" anywhere refuses, else "login_ok" anywhere accepts.
// - captchaOf: the part between the second and the third "[*]" (or the end); Failure 9
//   exactly when the reply has fewer than two "[*]". The captcha holds no "[*]".
// - captchaRequest: eight fields when cut at "[*]", the fixed ones and the key.
// - formMessage: the refusals come in their order (an empty value, a captcha other than
//   the caption, a value holding "[*]"); a message that passes cuts at "[*]" into exactly
//   the eight fields of the type-2 message, the cleaned values in their places, none of
//   them empty or with outer spaces; and after the client's escaping and the stub
//   service's decoding (what the service really receives) the same cut gives the same
//   fields in UTF-8.

#include "fuzzsupport.h"

#include "client/submission.h"
#include "platform/failure.h"
#include "textcodec.h"
#include "utility/mycode.h"

#include <array>
#include <string>
#include <vector>

namespace sub = 验证码和提交关键词;

namespace {

const QString kSeparator = QStringLiteral("[*]");

// The text cut at every "[*]", by plain search.
QStringList cut(const QString& text) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i + 3 <= text.size();) {
        if (text.at(i) == QLatin1Char('[') && text.at(i + 1) == QLatin1Char('*') &&
            text.at(i + 2) == QLatin1Char(']')) {
            parts << text.mid(start, i - start);
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    parts << text.mid(start);
    return parts;
}

std::vector<std::string> cutUtf8(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t next; (next = text.find("[*]", start)) != std::string::npos;
         start = next + 3) {
        parts.push_back(text.substr(start, next - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

QString cleaned(const QString& text) {
    QString value = text;
    value.remove(QStringLiteral("\r\n"));
    qsizetype first = 0;
    qsizetype end = value.size();
    while (first < end && value.at(first) == QLatin1Char(' ')) {
        ++first;
    }
    while (end > first && value.at(end - 1) == QLatin1Char(' ')) {
        --end;
    }
    return value.mid(first, end - first);
}

std::string describe(const QStringList& texts) {
    std::string out;
    for (const QString& text : texts) {
        out += "  " + fuzz::shown(text) + "\n";
    }
    return out;
}

void checkReply(const QString& reply) {
    const auto context = [&] { return "reply " + fuzz::shown(reply); };
    const sub::Verdict verdict = sub::replyVerdict(reply);
    const bool err = reply.contains(QLatin1String("login_err"));
    const bool ok = reply.contains(QLatin1String("login_ok"));
    FUZZ_CHECK(verdict == (err  ? sub::Verdict::CaptchaRefused
                           : ok ? sub::Verdict::Accepted
                                : sub::Verdict::Neither),
               context());

    const QStringList parts = cut(reply);
    int failure = 0;
    QString captcha;
    try {
        captcha = sub::captchaOf(reply);
    } catch (const Failure& f) {
        failure = f.number();
    }
    if (parts.size() < 3) {
        FUZZ_CHECK(failure == 9, context());
        return;
    }
    FUZZ_CHECK(failure == 0, context());
    FUZZ_CHECK(captcha == parts.at(2), context() + "\ncaptcha " + fuzz::shown(captcha));
    FUZZ_CHECK(!captcha.contains(kSeparator), context());
}

void checkCaptchaRequest(const QString& key) {
    const QString message = sub::captchaRequest(key);
    const QStringList fields = cut(message);
    const auto context = [&] {
        return "key " + fuzz::shown(key) + "\nmessage " + fuzz::shown(message);
    };
    FUZZ_CHECK(message.startsWith(kSeparator) && message.endsWith(kSeparator), context());
    if (key.contains(kSeparator)) {
        return;  // the key is the client's own; it never holds the separator
    }
    const QStringList expected = {QString(),
                                  QStringLiteral("1"),
                                  QStringLiteral("验证码6位"),
                                  QStringLiteral("关键词"),
                                  QStringLiteral("网址"),
                                  QStringLiteral("邮箱"),
                                  key,
                                  QString()};
    FUZZ_CHECK(fields == expected, context());
}

void checkForm(const std::array<QString, 4>& boxes, const QString& caption, const QString& key) {
    const sub::FormMessage form = sub::formMessage(boxes, caption, key);
    const auto context = [&] {
        return "boxes\n" + describe({boxes[0], boxes[1], boxes[2], boxes[3]}) + "caption " +
               fuzz::shown(caption) + "\nkey " + fuzz::shown(key) + "\nrefusal " +
               fuzz::shown(form.refusal) + "\nmessage " + fuzz::shown(form.message);
    };
    std::array<QString, 4> values;
    bool empty = false;
    bool separator = false;
    for (std::size_t i = 0; i < 4; ++i) {
        values[i] = cleaned(boxes[i]);
        empty = empty || values[i].isEmpty();
        separator = separator || values[i].contains(kSeparator);
    }
    QString shown = caption;
    shown.remove(QLatin1Char(' '));

    FUZZ_CHECK(form.refusal.isNull() != form.message.isNull(), context());
    if (empty) {
        FUZZ_CHECK(form.refusal == QStringLiteral("请输入完整后在点提交"), context());
        return;
    }
    if (shown != values[3]) {
        FUZZ_CHECK(form.refusal == QStringLiteral("验证码错误"), context());
        return;
    }
    if (separator) {
        FUZZ_CHECK(form.refusal == QStringLiteral("输入内容不能包含[*]"), context());
        return;
    }
    FUZZ_CHECK(form.refusal.isNull(), context());
    if (key.contains(kSeparator)) {
        return;
    }
    const QStringList expected = {QString(), QStringLiteral("2"), values[3], values[0],
                                  values[1], values[2],           key,       QString()};
    const QStringList fields = cut(form.message);
    FUZZ_CHECK(fields == expected, context() + "\nfields\n" + describe(fields));
    for (qsizetype i = 2; i <= 5; ++i) {
        FUZZ_CHECK(!fields.at(i).isEmpty() && !fields.at(i).startsWith(QLatin1Char(' ')) &&
                       !fields.at(i).endsWith(QLatin1Char(' ')),
                   context());
    }

    // What the service receives: the escaped message, decoded by the stub's own decoder.
    mycode code;
    const std::string received = unescapeToUtf8(code.Escape(form.message).toLatin1().toStdString());
    const std::vector<std::string> receivedFields = cutUtf8(received);
    FUZZ_CHECK(receivedFields.size() == 8, context() + "\nreceived " + fuzz::shownBytes(received));
    for (qsizetype i = 0; i < 8; ++i) {
        FUZZ_CHECK(receivedFields[std::size_t(i)] == fuzz::utf8WithReplacement(expected.at(i)),
                   context() + "\nreceived " + fuzz::shownBytes(received) + "\nfield " +
                       std::to_string(i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList fields = fuzz::fuzzFields(data, size, 7);
    const QString& reply = fields.at(0);
    const std::array<QString, 4> boxes = {fields.at(1), fields.at(2), fields.at(3), fields.at(4)};
    const QString caption =
        fields.at(5).isNull() ? cleaned(boxes[3]) + QStringLiteral("  ") : fields.at(5);
    const QString key =
        fields.at(6).isNull() ? QStringLiteral("2026-12-22 10:00:00*12345") : fields.at(6);

    checkReply(reply);
    checkCaptchaRequest(key);
    checkForm(boxes, caption, key);
    return 0;
}
