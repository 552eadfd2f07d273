/*
 * Produces the deployment values the client runs with: the build's defaults, overlaid with the
 * keys of an optional INI file. The caller gets either a complete set that passed its checks or
 * one line saying what is wrong. One table of keys drives both stages: reading the file uses it to
 * find, set and check each key, and the final validation walks it over the finished set. A new
 * setting therefore needs a row in that table as well as a field and a build default.
 */
#include "deployment.h"

#include "client/terminalquoting.h"
#include "platform/ansicodec.h"
#include "platform/build_defaults.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <set>
#include <vector>

namespace client {
namespace {

// Keys, values and paths are quoted as the document check quotes its values: the error is
// one line on a terminal, and a carriage return or an escape sequence in a file must not
// break it or drive the terminal.
QString badValue(const QString& key, const QString& value, const QString& reason) {
    // The three texts go in with a single arg call, so a "%1" or "%3" inside a key or value is not
    // taken for a placeholder.
    return QStringLiteral("key %1 has the value %2: %3").arg(quoted(key), quoted(value), reason);
}

bool isServerBase(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme();
    return url.isValid() && !url.isRelative() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.hasQuery() && !url.hasFragment() && address.endsWith(QLatin1Char('/'));
}

// ".." is refused anywhere in the name, even in "a..b", while a single dot is refused only as the
// whole name, so "my.app" passes.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String("..")) &&
           name != QLatin1String(".");
}

const QString kServerRule =
    QStringLiteral("not an absolute http:// or https:// address ending in \"/\"");

// One key of the deployment: how the file sets it, how it reads as text, and what is
// wrong with its value (the empty text when nothing is).
struct Key {
    // The members below are plain function pointers, so the lambdas in the table cannot capture
    // anything.
    const char* name;
    // A setter has no way to report failure; one that cannot convert its text must store a value
    // that check refuses.
    void (*set)(Deployment&, const QString&);
    QString (*text)(const Deployment&);
    // Looks at the stored value and not at the file's text, so the same test serves the build's
    // defaults.
    QString (*check)(const Deployment&);
};

// Built on the first call and kept until the program ends, so references and iterators into it
// stay valid. The row order decides which fault validateDeployment reports first.
const std::vector<Key>& keys() {
    static const std::vector<Key> table = {
        {"server_a_url", [](Deployment& d, const QString& v) { d.server_a_url = v; },
         [](const Deployment& d) { return d.server_a_url; },
         [](const Deployment& d) {
             return isServerBase(d.server_a_url) ? QString() : kServerRule;
         }},
        {"server_b_url", [](Deployment& d, const QString& v) { d.server_b_url = v; },
         [](const Deployment& d) { return d.server_b_url; },
         [](const Deployment& d) {
             return isServerBase(d.server_b_url) ? QString() : kServerRule;
         }},
        {"settings_app_name", [](Deployment& d, const QString& v) { d.settings_app_name = v; },
         [](const Deployment& d) { return d.settings_app_name; },
         [](const Deployment& d) {
             return isPlainName(d.settings_app_name)
                        ? QString()
                        : QStringLiteral(
                              "must be a non-empty name without \"/\", \"\\\" or \"..\"");
         }},
        {"support_qq_number", [](Deployment& d, const QString& v) { d.support_qq_number = v; },
         [](const Deployment& d) { return d.support_qq_number; },
         [](const Deployment&) { return QString(); }},
        {"app_title", [](Deployment& d, const QString& v) { d.app_title = v; },
         [](const Deployment& d) { return d.app_title; },
         [](const Deployment&) { return QString(); }},
        {"code_page", [](Deployment& d, const QString& v) { d.code_page = v.toUtf8(); },
         [](const Deployment& d) { return QString::fromUtf8(d.code_page); },
         [](const Deployment& d) {
             return AnsiCodec::isSupported(d.code_page)
                        ? QString()
                        : QStringLiteral("not a code page that iconv knows");
         }},
        {"http_timeout_ms",
         [](Deployment& d, const QString& v) {
             bool ok = false;
             const qlonglong ms = v.toLongLong(&ok, 10);
             // The range is tested before narrowing to int; otherwise 4294968296 could wrap to
             // 1000 and be accepted. Text that is no number, or is out of range, is stored as 0,
             // which the check below refuses.
             d.http_timeout_ms = ok && ms > 0 && ms <= kMaxHttpTimeoutMs ? int(ms) : 0;
         },
         [](const Deployment& d) { return QString::number(d.http_timeout_ms); },
         [](const Deployment& d) {
             // The range is tested again because a build default does not pass through the setter.
             return d.http_timeout_ms > 0 && d.http_timeout_ms <= kMaxHttpTimeoutMs
                        ? QString()
                        : QStringLiteral("not a whole number of milliseconds from 1 to %1")
                              .arg(kMaxHttpTimeoutMs);
         }},
    };
    return table;
}

QString unquoted(const QString& value) {
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    // One pair is removed and there are no escapes, so quotes further inside stay.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
        value.endsWith(QLatin1Char('"'))) {
        return value.mid(1, value.size() - 2);
    }
    return value;
}

// Reads "key = value" lines into the deployment. Returns the empty text or one line.
QString applyFile(const QString& path, Deployment& deployment) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("cannot read deployment file %1: %2")
            .arg(quoted(path), file.errorString());
    }
    QString text = QString::fromUtf8(file.readAll());
    // A byte order mark left in place would become part of the first line, and a group line would
    // no longer begin with "[".
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    const QString where = QStringLiteral("deployment file %1, line %2: ");
    QString group;
    std::set<QString> seen;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return of files with CRLF line ends.
        const QString line = lines[i].trimmed();
        const QString at = where.arg(quoted(path)).arg(i + 1);
        // Only whole lines can be comments; a ";" after a value stays part of the value.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Blanks inside the brackets are allowed, and the group may be opened more than once.
            group = line.mid(1, line.size() - 2).trimmed();
            if (group != QLatin1String("deployment")) {
                return at + QStringLiteral("unknown group %1 (only [deployment] is read)")
                                .arg(quoted(line));
            }
            continue;
        }
        // The first "=" divides the line, so a value may contain more of them. Position 0 means an
        // empty key and is refused together with a missing "=".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            return at + QStringLiteral("expected key = value, found %1").arg(quoted(line));
        }
        const QString key = line.left(equals).trimmed();
        // Trimming comes before unquoting, so blanks inside the quotes survive: that is how a
        // value can begin or end with a blank.
        const QString value = unquoted(line.mid(equals + 1).trimmed());
        if (group.isEmpty()) {
            return at +
                   QStringLiteral("key %1 stands outside the group [deployment]").arg(quoted(key));
        }
        const auto found = std::find_if(keys().begin(), keys().end(),
                                        [&](const Key& k) { return key == QLatin1String(k.name); });
        if (found == keys().end()) {
            return at + QStringLiteral("unknown key %1 with the value %2")
                            .arg(quoted(key), quoted(value));
        }
        // insert reports false in second when the key was already there. The names live across the
        // whole file, so reopening the group does not permit a repeat.
        if (!seen.insert(key).second) {
            return at + QStringLiteral("key %1 is given twice").arg(quoted(key));
        }
        // The value has to be stored first, since check reads it from the deployment. On a fault
        // the deployment is left partly changed, and the caller must discard it.
        found->set(deployment, value);
        const QString reason = found->check(deployment);
        if (!reason.isEmpty()) {
            // Quotes the file's own text: a timeout of "abc" is shown as "abc" and not as the 0
            // stored for it.
            return at + badValue(key, value, reason);
        }
    }
    return QString();
}

}  // namespace

// The values are copied without any check; loadDeployment validates them before handing them out.
Deployment Deployment::buildDefaults() {
    Deployment d;
    d.server_a_url = QString::fromUtf8(builddefaults::kServerAUrl);
    d.server_b_url = QString::fromUtf8(builddefaults::kServerBUrl);
    d.settings_app_name = QString::fromUtf8(builddefaults::kSettingsAppName);
    d.support_qq_number = QString::fromUtf8(builddefaults::kSupportQqNumber);
    d.app_title = QString::fromUtf8(builddefaults::kAppTitle);
    d.code_page = builddefaults::kCodePage;
    d.http_timeout_ms = builddefaults::kHttpTimeoutMs;
    return d;
}

platform::RuntimeOptions Deployment::runtimeOptions() const {
    platform::RuntimeOptions options;
    options.codePage = code_page;
    options.httpTimeoutMs = http_timeout_ms;
    options.appTitle = app_title;
    return options;
}

QString validateDeployment(const Deployment& d) {
    for (const Key& key : keys()) {
        const QString reason = key.check(d);
        if (!reason.isEmpty()) {
            // There is no file text to quote here, so the value is turned back into text through
            // the key's own function.
            return badValue(QLatin1String(key.name), key.text(d), reason);
        }
    }
    return QString();
}

DeploymentLoad loadDeployment(const QString& deploymentFile) {
    Deployment deployment = Deployment::buildDefaults();
    if (deploymentFile.isEmpty()) {
        const QString invalid = validateDeployment(deployment);
        if (!invalid.isEmpty()) {
            return {std::nullopt, QStringLiteral("build-time deployment: ") + invalid};
        }
        return {deployment, {}};
    }
    // The defaults are not checked before this step, so a file can replace a build value that
    // would fail.
    const QString fault = applyFile(deploymentFile, deployment);
    if (!fault.isEmpty()) {
        return {std::nullopt, fault};
    }
    // Keys set by the file have already passed the same checks, so a fault found now lies in a key
    // the file left out. That is why the message names the build-time deployment.
    const QString invalid = validateDeployment(deployment);
    if (!invalid.isEmpty()) {
        return {std::nullopt, QStringLiteral("build-time deployment: ") + invalid};
    }
    return {deployment, {}};
}

}  // namespace client
