#include "messageaddress.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace platform {
namespace {

// A refusal with its reason; always gives the empty address.
QUrl refuse(QString* refusal, const char* reason) {
    // Only a refusal writes here. After a success the caller's string keeps its old content, so
    // the returned QUrl tells the outcome, not the string.
    if (refusal != nullptr) {
        *refusal = QString::fromLatin1(reason);
    }
    return {};
}

// Characters that end a line or steer a terminal or a header: the C0 and C1 controls and
// the Unicode line and paragraph separators.
bool isControl(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// With `allowed` left empty, a tab counts as a control character too.
bool holdsControl(const QString& text, const QString& allowed = {}) {
    for (const QChar c : text) {
        if (isControl(c) && !allowed.contains(c)) {
            return true;
        }
    }
    return false;
}

// The text a percent-encoded part stands for, or nothing when its bytes are not UTF-8.
std::optional<QString> decoded(QStringView encoded) {
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded.toUtf8());
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of holding it
    // back for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The result must become a QString here: decode() returns a lazy object, and hasError() knows
    // of bad bytes only after the conversion has run.
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        return std::nullopt;
    }
    return text;
}

struct Field {
    QString name;
    QString value;
};

// The decoded name=value fields of a query, in their order; an empty piece (a final "&") is passed
// over. Nothing when a piece has no "=" or a part is not UTF-8.
std::optional<QList<Field>> fieldsOf(const QString& query) {
    QList<Field> fields;
    for (const QStringView piece : QStringView(query).split(QLatin1Char('&'))) {
        if (piece.isEmpty()) {
            continue;
        }
        // The first "=" divides the piece, so "body=a=b" gives the name "body" and the value
        // "a=b". A piece "=x" gives an empty name, which both callers refuse.
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0) {
            return std::nullopt;
        }
        const std::optional<QString> name = decoded(piece.left(equals));
        const std::optional<QString> value = decoded(piece.mid(equals + 1));
        if (!name || !value) {
            return std::nullopt;
        }
        fields.append({*name, *value});
    }
    return fields;
}

// Spelled out as ranges because QChar's own letter and digit tests also accept characters outside
// ASCII.
bool isAsciiLetterOrDigit(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// A host name as a mail address ends: labels of letters, digits and inner hyphens once in
// their ASCII form, so that 中文.cn is one and "a b", "a..b" and "[::1]" are not.
bool isMailDomain(const QString& domain) {
    const QByteArray ace = QUrl::toAce(domain);
    if (ace.isEmpty() || ace.size() > 253) {
        return false;
    }
    // split keeps empty labels, so a doubled or final dot shows up as an empty one and is refused.
    for (const QByteArray& label : ace.split('.')) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith('-') || label.endsWith('-')) {
            return false;
        }
        for (const char c : label) {
            if (!isAsciiLetterOrDigit(QLatin1Char(c)) && c != '-') {
                return false;
            }
        }
    }
    return true;
}

// local@domain without quotes or comments: the local part of letters, digits, dots and
// the signs RFC 5322 lets an unquoted one hold.
bool isMailbox(const QString& text) {
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (at <= 0 || at > 64) {
        return false;
    }
    static const QString signs = QStringLiteral(".!#$%&'*+-/=?^_`{|}~");
    for (const QChar c : QStringView(text).left(at)) {
        if (!isAsciiLetterOrDigit(c) && !signs.contains(c)) {
            return false;
        }
    }
    return isMailDomain(text.mid(at + 1));
}

// Recipients separated by commas, spaces around each allowed; at least one.
bool isMailboxList(const QString& list) {
    // An empty list splits into one empty item, so "" fails, as does a trailing comma.
    const QStringList items = list.split(QLatin1Char(','));
    for (const QString& item : items) {
        if (!isMailbox(item.trimmed())) {
            return false;
        }
    }
    return true;
}

}  // namespace

QUrl mailAddressOf(const QString& address, QString* refusal) {
    const QString text = address.trimmed();
    if (!text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
        return refuse(refusal, "not a mailto: address");
    }
    if (holdsControl(text)) {
        return refuse(refusal, "a line break or control character in it");
    }
    // 7 is the length of "mailto:". After "//" QUrl would read a host, and that part would never
    // reach the recipient check on the path.
    if (QStringView(text).mid(7).startsWith(QLatin1String("//"))) {
        return refuse(refusal, "a \"//\" after mailto:");
    }
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme() != QLatin1String("mailto") || url.hasFragment()) {
        return refuse(refusal, "a \"#\" or a form that is not an address");
    }
    // Taken fully encoded so that decoding happens exactly once: "%2541" becomes "%41" here, not
    // "A".
    const std::optional<QString> recipients = decoded(url.path(QUrl::FullyEncoded));
    if (!recipients || recipients->trimmed().isEmpty()) {
        return refuse(refusal, "no recipient");
    }
    // The earlier control check saw the raw text, where %0A is still three plain characters. This
    // one must precede isMailboxList, whose trimming would hide a line break at the edge of a
    // recipient.
    if (holdsControl(*recipients) || !isMailboxList(*recipients)) {
        return refuse(refusal, "a recipient that is not local@domain");
    }
    const std::optional<QList<Field>> fields = fieldsOf(url.query(QUrl::FullyEncoded));
    if (!fields) {
        return refuse(refusal, "a field that is not name=value in UTF-8");
    }
    static const QStringList known = {QStringLiteral("to"), QStringLiteral("cc"),
                                      QStringLiteral("bcc"), QStringLiteral("subject"),
                                      QStringLiteral("body")};
    QSet<QString> seen;
    for (const Field& field : *fields) {
        // Lower case makes "CC" and "cc" the same field for the duplicate check.
        const QString name = field.name.toLower();
        if (!known.contains(name)) {
            return refuse(refusal, "a field other than to, cc, bcc, subject and body");
        }
        if (seen.contains(name)) {
            return refuse(refusal, "a field given twice");
        }
        seen.insert(name);
        const bool body = name == QLatin1String("body");
        if (holdsControl(field.value, body ? QStringLiteral("\r\n\t") : QString())) {
            return refuse(refusal, "a line break or control character outside the body");
        }
        if (name != QLatin1String("subject") && !body && !isMailboxList(field.value)) {
            return refuse(refusal, "a recipient that is not local@domain");
        }
    }
    return url;
}

QUrl qqAddressOf(const QString& address, QString* refusal) {
    const QString text = address.trimmed();
    if (!text.startsWith(QLatin1String("tencent://"), Qt::CaseInsensitive)) {
        return refuse(refusal, "not tencent://message/");
    }
    if (holdsControl(text)) {
        return refuse(refusal, "a line break or control character in it");
    }
    const QUrl url(text, QUrl::TolerantMode);
    const QString path = url.path();
    // QUrl gives scheme and host in lower case, so capitals in either still match. A port of -1
    // means none was given.
    if (!url.isValid() || url.scheme() != QLatin1String("tencent") ||
        url.host() != QLatin1String("message") || !url.userInfo().isEmpty() || url.port() != -1 ||
        (!path.isEmpty() && path != QLatin1String("/")) || url.hasFragment() || !url.hasQuery()) {
        return refuse(refusal, "not tencent://message/?fields");
    }
    const std::optional<QList<Field>> fields = fieldsOf(url.query(QUrl::FullyEncoded));
    if (!fields) {
        return refuse(refusal, "a field that is not name=value in UTF-8");
    }
    QSet<QString> seen;
    for (const Field& field : *fields) {
        const QString name = field.name.toLower();
        // The empty test is needed because all_of is true for an empty name.
        if (name.isEmpty() || !std::all_of(name.cbegin(), name.cend(), isAsciiLetterOrDigit)) {
            return refuse(refusal, "a field name that is not letters and digits");
        }
        if (seen.contains(name)) {
            return refuse(refusal, "a field given twice");
        }
        seen.insert(name);
        if (holdsControl(field.value)) {
            return refuse(refusal, "a line break or control character in a field");
        }
        if (name == QLatin1String("uin")) {
            // One digit from 1 to 9 and 4 to 10 more: "10000" passes, "1234" and "01234" do not.
            // "$" would also match before a final line break, which the control check above has
            // already ruled out.
            static const QRegularExpression number(QStringLiteral("^[1-9][0-9]{4,10}$"));
            if (!number.match(field.value).hasMatch()) {
                return refuse(refusal, "a uin that is not a QQ number of 5 to 11 digits");
            }
        }
    }
    // A name in `seen` does not skip its value check, so finding uin here means its number
    // matched.
    if (!seen.contains(QStringLiteral("uin"))) {
        return refuse(refusal, "no uin, the QQ number to chat with");
    }
    return url;
}

}  // namespace platform
