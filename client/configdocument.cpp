/*
 * Cuts tagged values out of the document text and passes them to a Target in a fixed order. Each
 * lookup searches the whole text again from its start, so the order of the tags in the document
 * does not affect the order of the steps. The target is called as the values are found, with no
 * check of the whole document beforehand.
 */
#include "configdocument.h"

#include "client/client_version.h"
#include "platform/decimalprefix.h"
#include "platform/failure.h"

#include <cmath>

namespace configdoc {

// Other tags do not end a value: in "[news]hi[wz1]a[wz1]" the value of "[news]" is
// "hi[wz1]a[wz1]".
std::optional<QString> tagValue(const QString& document, const QString& tag) {
    const qsizetype first = document.indexOf(tag);
    // An empty tag would be found at position 0, so it is turned away separately.
    if (first < 0 || tag.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype start = first + tag.size();
    // Searching from behind the first tag lets "[news][news]" give an empty value, which callers
    // treat differently from an absent tag.
    const qsizetype next = document.indexOf(tag, start);
    return next < 0 ? document.mid(start) : document.mid(start, next - start);
}

double readNumber(const QString& text) {
    // The characters that take part, with the skipped ones left out.
    QString kept;
    // Blanks go first, so "2017 0826 x" becomes "20170826x" and reads as 20170826.
    kept.reserve(text.size());
    for (const QChar ch : text) {
        if (ch != QLatin1Char(' ') && ch != QLatin1Char('\t') && ch != QLatin1Char('\n')) {
            kept.append(ch);
        }
    }
    const qsizetype end = platform::decimalPrefixLength(kept);
    if (end == 0) {
        return 0.0;
    }
    bool ok = false;
    const double value = kept.left(end).toDouble(&ok);
    // A number too large for a double reads as infinity, which is greater than any version.
    return ok || std::isinf(value) ? value : 0.0;
}

QStringList linkParts(const QString& value) {
    // Splitting an empty string would give one empty part, which would pass for a caption.
    if (value.isEmpty()) {
        return {};
    }
    return value.split(QStringLiteral("[*]"));
}

}  // namespace configdoc

namespace configdoc {

void applyDocument(const QString& document, Target& target) {
    auto value = [&](const QString& tag) {
        auto found = tagValue(document, tag);
        if (!found) {
            target.noteAbsent(tag);
        }
        return found;
    };
    const QString titleTag = QStringLiteral("[biaoti]");
    if (const auto title = value(titleTag)) {
        if (title->isEmpty()) {
            target.noteEmpty(titleTag);
        } else {
            target.setTitle(*title);
        }
    }
    if (const auto version = value(QStringLiteral("[banben]"))) {
        const double number = readNumber(*version);
        // The comparison is strict: 20170826 does not force an upgrade, 20170827 does.
        const bool upgrade = number > client::kClientVersion;
        target.noteVersion(*version, number, upgrade);
        if (upgrade) {
            // The box comes before the address lookup, so it is shown even when the missing
            // address then stops the run.
            target.showUpgradeBox();
            const auto address = value(QStringLiteral("[shengji]"));
            if (!address) {
                target.noteStop(Stop::UpgradeWithoutAddress, 0);
                throw Failure::subscriptOutOfRange();
            }
            target.openUpgradeAddress(*address);
            target.endProgram();
            return;
        }
    }
    const QString newsTag = QStringLiteral("[news]");
    if (const auto news = value(newsTag)) {
        if (news->isEmpty()) {
            target.noteEmpty(newsTag);
        } else {
            target.showNotice(*news);
        }
    }
    for (int n = 1; n <= 5; ++n) {
        if (const auto line = value(QStringLiteral("[wz%1]").arg(n))) {
            // An empty line is passed on, unlike an empty title or notice.
            target.showAnnouncement(n, *line);
        }
    }
    for (int n = 1; n <= 2; ++n) {
        if (const auto link = value(QStringLiteral("[n%1]").arg(n))) {
            const QStringList parts = linkParts(*link);
            if (parts.isEmpty()) {
                target.noteStop(Stop::EmptyLinkValue, n);
                throw Failure::subscriptOutOfRange();
            }
            // The caption is set before the address is known to exist, so a value of "Shop"
            // changes the caption and then stops. Parts after the second are ignored.
            target.setLinkCaption(n, parts.at(0));
            if (parts.size() < 2) {
                target.noteStop(Stop::LinkWithoutSeparator, n);
                throw Failure::subscriptOutOfRange();
            }
            target.setLinkAddress(n, parts.at(1));
        }
    }
}

}  // namespace configdoc
