#pragma once

#include <QObject>
#include <QString>

namespace client {

// What the procedures of a run share about its server: the server in use (base_url), the
// link's status and the install key of the run. The procedures read and write it here;
// the window shows the status (the status label Lnews, through Activity), and nothing
// decides from what a label shows. One per session (Session::link()); it lives on the
// window thread.
class Link : public QObject {
    Q_OBJECT

public:
    // Where the server link stands: before its first attempt, on server A, on server B,
    // or failed after both servers' attempts.
    enum class Status { NotStarted, ServerA, ServerB, Failed };

    Link() = default;

    // The base address of the server in use, "http://" + host + "/m/gjc3/": empty until the
    // server link starts, then set by it only. Every service resource is this followed by
    // its name.
    const QString& base_url() const { return m_baseUrl; }
    void setBaseUrl(const QString& address);

    // The install key of this run: empty until load_install_key sets it.
    const QString& install_key() const { return m_installKey; }
    void setInstallKey(const QString& key);

    Status status() const { return m_status; }
    bool failed() const { return m_status == Status::Failed; }
    void setStatus(Status status);

    // What the status label reads for a status; the null text for NotStarted, whose text
    // is the label's own caption as designed ("服务器信息").
    static QString statusText(Status status);

signals:
    // After any of the three has taken another value; setting the same value again says
    // nothing.
    void changed();

private:
    QString m_baseUrl;
    QString m_installKey;
    Status m_status = Status::NotStarted;
};

}  // namespace client
