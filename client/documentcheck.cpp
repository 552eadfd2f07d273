/*
 * Replays a configuration document through configdoc::applyDocument against a target that words
 * each step as a line of text, so no window, browser or message box is touched. checkDocumentFile
 * reads the raw bytes, decodes them and passes the text with the byte count to checkDocument,
 * which tests size, then marker, then applies. The target appends straight into the result's line
 * list, so the report follows the order of the calls. An early end reaches the outcome through a
 * failed first test, a Failure leaving applyDocument or the target's ended flag, and the outcome
 * then picks exit code 0 or 1.
 */
#include "documentcheck.h"

#include "client/client_version.h"
#include "client/configdocument.h"
#include "client/terminalquoting.h"
#include "platform/ansicodec.h"
#include "platform/failure.h"
#include "platform/httpclient.h"
#include "platform/urlopener.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace client {

namespace {

// Shared ending of the endProgram line and of each reason in noteStop.
const QString kSkipped = QStringLiteral(
    "the rest of the document, the registration, the captcha and the demo page are skipped");

QString numberText(double number) {
    // The finite test comes first because casting an infinity or NaN to qint64 is undefined. The
    // bound keeps the cast in range and lies below 2^53, where a double still holds every whole
    // number exactly; 3.0 prints as "3".
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15) {
        return QString::number(static_cast<qint64>(number));
    }
    // Seventeen significant digits tell any two doubles apart, so a version just off the client's
    // own is not rounded into looking equal to it; 0.1 prints as 0.10000000000000001.
    return QString::number(number, 'g', 17);
}

// What op_url does with an address, said the way the report says it: for the upgrade
// ("opened in the browser") or for a click ("a click opens it in the browser"); `nothing`
// finishes the sentence when nothing is opened.
QString addressVerdict(const QString& address, bool click, const QString& nothing) {
    if (address.isEmpty()) {
        return QStringLiteral("empty: ") + nothing;
    }
    if (platform::isBlankAddress(address)) {
        return quoted(address) + QStringLiteral(": white space alone: ") + nothing;
    }
    const QString box =
        QStringLiteral(" and a box \"出现错误，未能打开下载页面\" titled \"提示\" says so");
    const platform::OpenableAddress target = platform::openableAddressOf(address);
    QString kind;
    QString handler;
    switch (target.kind) {
        case platform::AddressKind::Refused:
            // A refusal text of its own replaces the general wording below; both endings add that
            // nothing is opened and that a box says so.
            if (!target.refusal.isEmpty()) {
                return quoted(address) + QStringLiteral(": refused ") + target.refusal +
                       QStringLiteral("; ") + nothing + box;
            }
            return quoted(address) +
                   QStringLiteral(": refused, not an http:// or https:// web address; ") + nothing +
                   box;
        // kind stays empty for a web address, so the sentence goes straight from the quoted
        // address to "opened in the browser"; the other two kinds put a prefix there.
        case platform::AddressKind::Web:
            handler = QStringLiteral("the browser");
            break;
        case platform::AddressKind::Mail:
            kind = QStringLiteral("a mail address: ");
            handler = QStringLiteral("the mail program");
            break;
        case platform::AddressKind::QQ:
            kind = QStringLiteral("a QQ address: ");
            handler = QStringLiteral("QQ");
            break;
    }
    const QString opens =
        (click ? QStringLiteral("a click opens it in ") : QStringLiteral("opened in ")) + handler;
    // The encoded form is what the report compares with the document's text; it is added after
    // "as" only when the two differ, for instance by a percent-encoded character.
    const QString opened = target.url.toString(QUrl::FullyEncoded);
    return quoted(address) + QStringLiteral(": ") + kind + opens +
           (opened == address ? QString() : QStringLiteral(" as ") + quoted(opened));
}

// Writes down each step instead of doing it.
class ReportTarget final : public configdoc::Target {
public:
    explicit ReportTarget(QStringList& lines) : m_lines(lines) {}

    // Set by endProgram and read by checkDocument once applyDocument has returned.
    bool ended = false;

    void setTitle(const QString& title) override {
        add(QStringLiteral("title: %1 becomes the window title").arg(quoted(title)));
    }
    void showUpgradeBox() override {
        add(QStringLiteral(
            "upgrade box: \"本软件已经升级，请下载新版后使用\" titled \"升级提示\""));
    }
    void openUpgradeAddress(const QString& address) override {
        add(QStringLiteral("upgrade address: ") +
            addressVerdict(address, false, QStringLiteral("nothing is opened")));
    }
    // Unlike a real end of the program, this returns to its caller, so the flag has to carry the
    // fact to checkDocument.
    void endProgram() override {
        ended = true;
        add(QStringLiteral("end: the program ends at once; ") + kSkipped);
    }
    void showNotice(const QString& notice) override {
        add(QStringLiteral("notice: %1 in a box titled \"温馨提示\"; the start-up waits until "
                           "it is closed")
                .arg(quoted(notice)));
    }
    void showAnnouncement(int n, const QString& line) override {
        // The number is filled in before the document's text. arg() replaces the lowest marker
        // left in the whole string, so a "%2" inside text inserted first would be taken for a
        // marker.
        add(QStringLiteral("announcement %1: %2 shown").arg(n).arg(quoted(line)));
    }
    void setLinkCaption(int n, const QString& caption) override {
        add(QStringLiteral("link button %1 caption: %2").arg(n).arg(quoted(caption)));
    }
    void setLinkAddress(int n, const QString& address) override {
        add(QStringLiteral("link button %1 address: ").arg(n) +
            addressVerdict(address, true, QStringLiteral("a click opens nothing")));
    }

    void noteAbsent(const QString& tag) override {
        // Must return before stepOf, which has no case for this tag and would fall through to its
        // last line, naming it "link button h".
        if (tag == QLatin1String("[shengji]")) {
            return;  // its stop says it
        }
        const Step step = stepOf(tag);
        add(QStringLiteral("%1: no %2 tag, %3").arg(step.name, tag, step.untouched));
    }
    void noteEmpty(const QString& tag) override {
        const Step step = stepOf(tag);
        add(QStringLiteral("%1: empty value, %2").arg(step.name, step.untouched));
    }
    void noteVersion(const QString& value, double number, bool upgrade) override {
        // All values go into one arg() call, which substitutes them in a single pass, so a "%2"
        // inside the quoted value stays as written.
        add(QStringLiteral("version: %1 reads as %2, %3 %4: %5")
                .arg(quoted(value), numberText(number),
                     upgrade ? QStringLiteral("greater than") : QStringLiteral("not greater than"),
                     QString::number(kClientVersion),
                     upgrade ? QStringLiteral("upgrade forced") : QStringLiteral("no upgrade")));
    }
    // Only words the reason and leaves ended alone: for these stops checkDocument reports Stopped
    // only if a Failure leaves applyDocument.
    void noteStop(configdoc::Stop reason, int n) override {
        switch (reason) {
            case configdoc::Stop::UpgradeWithoutAddress:
                add(QStringLiteral("stop: a newer version and no [shengji] tag: nothing is "
                                   "opened and the program keeps running, but the start-up "
                                   "stops here; ") +
                    kSkipped);
                break;
            case configdoc::Stop::EmptyLinkValue:
                // arg(n) fills both places of %1, so n = 2 gives "link button 2 has an empty [n2]
                // value". kSkipped is joined on afterwards.
                add(QStringLiteral("stop: link button %1 has an empty [n%1] value and stays as it "
                                   "was; the start-up stops here; ")
                        .arg(n) +
                    kSkipped);
                break;
            case configdoc::Stop::LinkWithoutSeparator:
                add(QStringLiteral("stop: link button %1's [n%1] value has no \"[*]\", so its "
                                   "address stays as it was; the start-up stops here; ")
                        .arg(n) +
                    kSkipped);
                break;
        }
    }

private:
    void add(const QString& line) { m_lines << line; }

    // The step a tag belongs to, and what stays when the tag is missing or empty.
    struct Step {
        QString name;
        QString untouched;
    };
    // Whatever matches none of the tests is taken for a link button's tag, so a new kind of tag
    // needs its own case before the last return.
    static Step stepOf(const QString& tag) {
        if (tag == QLatin1String("[biaoti]")) {
            return {QStringLiteral("title"), QStringLiteral("the title stays")};
        }
        if (tag == QLatin1String("[banben]")) {
            return {QStringLiteral("version"), QStringLiteral("no upgrade")};
        }
        // Has to be caught before the final return, where the character at index 2 would make it
        // "link button e".
        if (tag == QLatin1String("[news]")) {
            return {QStringLiteral("notice"), QStringLiteral("no box")};
        }
        // The number is the single character after "[wz": "[wz3]" gives "announcement 3". A second
        // digit would be dropped.
        if (tag.startsWith(QLatin1String("[wz"))) {
            return {QStringLiteral("announcement ") + tag.mid(3, 1),
                    QStringLiteral("the line stays hidden")};
        }
        return {QStringLiteral("link button ") + tag.mid(2, 1),
                QStringLiteral("the button keeps its caption and address")};
    }

    // Refers to the caller's list, which must outlive this object; in checkDocument it is
    // check.lines.
    QStringList& m_lines;
};

}  // namespace

DocumentCheck checkDocument(const QString& document, qint64 replyBytes) {
    DocumentCheck check;
    const qint64 limit = platform::HttpLimits{}.maxBodyBytes;
    // Compares the undecoded byte count, since the decoded text can be shorter: a double-byte
    // character becomes one QChar. A reply of exactly the limit passes.
    if (replyBytes > limit) {
        check.outcome = DocumentCheck::Outcome::Stopped;
        check.lines << QStringLiteral(
                           "stop: more than %1 bytes, the most a client takes in one reply: "
                           "the server link counts it as no answer")
                           .arg(limit);
        return check;
    }
    // The marker may stand anywhere in the text, but the match is case-sensitive.
    if (!document.contains(QLatin1String("[ok]"))) {
        check.outcome = DocumentCheck::Outcome::Stopped;
        check.lines << QStringLiteral(
            "stop: no [ok] marker: the server link counts this reply as no answer, tries the "
            "other attempts, and applies nothing of it");
        return check;
    }
    check.lines << QStringLiteral(
        "marker: [ok] found: the server link takes this reply as the "
        "document and enables the submit button");
    ReportTarget target(check.lines);
    try {
        configdoc::applyDocument(document, target);
    } catch (const Failure&) {
        // The lines recorded before the throw stay in the report, so it shows how far the document
        // got.
        check.outcome = DocumentCheck::Outcome::Stopped;
        return check;
    }
    if (target.ended) {
        check.outcome = DocumentCheck::Outcome::Stopped;
        return check;
    }
    check.lines << QStringLiteral(
        "applied: the whole document; the start-up goes on with the "
        "registration, the captcha and the demo page");
    return check;
}

int checkDocumentFile(const QString& file, const Deployment& deployment) {
    QFile input;
    bool opened = false;
    // Only the bare "-" means standard input; a file of that name can be given as "./-".
    if (file == QLatin1String("-")) {
        opened = input.open(stdin, QIODevice::ReadOnly);
    } else if (QFileInfo(file).isDir()) {
        // A folder is never opened, so opened stays false and the failure branch below words the
        // reason itself.
        input.setFileName(file);
    } else {
        input.setFileName(file);
        opened = input.open(QIODevice::ReadOnly);
    }
    // A client never takes more than its reply limit, so neither does the check: one
    // byte past it is enough to know.
    const qint64 limit = platform::HttpLimits{}.maxBodyBytes;
    QByteArray bytes;
    bool failed = !opened;
    while (opened && bytes.size() <= limit) {
        // Asks for at most 1 MiB and never past limit + 1 bytes in total. The loop condition keeps
        // the request at 1 or more, so an empty chunk means the end of the input or an error,
        // which input.error() tells apart. With a limit of 3 MiB, a longer file is read as three
        // full chunks and one byte.
        const QByteArray chunk = input.read(std::min<qint64>(1 << 20, limit + 1 - bytes.size()));
        if (chunk.isEmpty()) {
            failed = input.error() != QFileDevice::NoError;
            break;
        }
        bytes += chunk;
    }
    // A read error part way also ends here, and the bytes already read are dropped without a
    // report.
    if (failed) {
        const QString reason =
            QFileInfo(file).isDir() ? QStringLiteral("it is a folder") : input.errorString();
        std::fputs(QStringLiteral("keyword-client: cannot read the document %1: %2\n")
                       .arg(file, reason)
                       .toUtf8()
                       .constData(),
                   stderr);
        return 2;
    }
    const AnsiCodec codec(deployment.code_page);
    // An input cut off at limit + 1 bytes may end inside a character, which does no harm:
    // checkDocument returns on the size before it looks at the text.
    const DocumentCheck check = checkDocument(codec.decode(bytes), bytes.size());
    for (const QString& line : check.lines) {
        std::fputs(line.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    return check.outcome == DocumentCheck::Outcome::Applied ? 0 : 1;
}

}  // namespace client
