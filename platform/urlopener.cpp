#include "urlopener.h"

#include "detachedprocess.h"
#include "startenvironment.h"

#include <QDesktopServices>
#include <QObject>

namespace platform {
namespace {

// Whether the desktop's opener could not be started for the address being handed over.
bool openerFailed = false;

// The desktop's opener, xdg-open, found and started as the user's own session would: on
// the PATH the program was started with, with the environment it was started with, not
// waiting for it. Where it is missing, the browser that DEFAULT_BROWSER or BROWSER names
// (a program, not a command line), as the toolkit's own opener does. The web engine opens
// its files and sockets inheritable, and a browser that kept its sockets would keep the
// engine's helper processes alive after the client ends: the opener gets none of them.
bool startDesktopOpener(const QUrl& url) {
    const QByteArray path = startEnvironmentValue("PATH");
    QByteArray program = findProgram("xdg-open", path);
    for (const char* variable : {"DEFAULT_BROWSER", "BROWSER"}) {
        if (program.isEmpty()) {
            program = findProgram(startEnvironmentValue(variable), path);
        }
    }
    if (program.isEmpty()) {
        return false;
    }
    return startDetachedProcess(program, {url.toEncoded(QUrl::FullyEncoded)}, startEnvironment());
}

constexpr const char* kOpenedSchemes[] = {"http", "https", "mailto", "tencent"};

class DesktopOpener : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The toolkit keeps a handler until it is unset; it is not to outlive its object.
    ~DesktopOpener() override {
        for (const char* scheme : kOpenedSchemes) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
public slots:
    void open(const QUrl& url) { openerFailed = !startDesktopOpener(url); }
};

}  // namespace

void useDesktopOpener(QObject* owner) {
    auto* opener = new DesktopOpener(owner);
    for (const char* scheme : kOpenedSchemes) {
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), opener, "open");
    }
}

bool isBlankAddress(const QString& address) {
    return address.trimmed().isEmpty();
}

QUrl webAddressOf(const QString& address) {
    QString text = address.trimmed();
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
        text.prepend(QLatin1String("http://"));
    }
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return {};
    }
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return {};
    }
    return url;
}

OpenableAddress openableAddressOf(const QString& address) {
    if (QUrl web = webAddressOf(address); !web.isEmpty()) {
        return {AddressKind::Web, web, {}};
    }
    QString mailRefusal;
    if (QUrl mail = mailAddressOf(address, &mailRefusal); !mail.isEmpty()) {
        return {AddressKind::Mail, mail, {}};
    }
    QString qqRefusal;
    if (QUrl qq = qqAddressOf(address, &qqRefusal); !qq.isEmpty()) {
        return {AddressKind::QQ, qq, {}};
    }
    const QString text = address.trimmed();
    if (text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
        return {AddressKind::Refused, {}, QStringLiteral("as a mail address: ") + mailRefusal};
    }
    if (text.startsWith(QLatin1String("tencent:"), Qt::CaseInsensitive)) {
        return {AddressKind::Refused, {}, QStringLiteral("as a QQ address: ") + qqRefusal};
    }
    return {};
}

OpenOutcome openAddress(const QString& address) {
    const QUrl url = openableAddressOf(address).url;
    if (url.isEmpty()) {
        return OpenOutcome::Declined;
    }
    openerFailed = false;
    const bool handed = QDesktopServices::openUrl(url) && !openerFailed;
    return handed ? OpenOutcome::Requested : OpenOutcome::RequestFailed;
}

}  // namespace platform

#include "urlopener.moc"
