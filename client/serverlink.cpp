// The server link and the configuration document it fetches.

#include "client/client_version.h"
#include "client/configdocument.h"
#include "client/globals.h"
#include "client/startsequence.h"
#include "platform/failure.h"
#include "platform/messagebox.h"
#include "platform/programexit.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"
#include "windows/controlmodel.h"
#include "windows/fmain.h"

#include <QLabel>
#include <QPushButton>

namespace 联网_采集_登记_共享模块 {

void load_server_config() {
    using 软件初始化::base_url;
    Fmain& window = main_window();
    const client::Deployment& deployment = 软件初始化::deployment();

    QString document;
    auto attempt = [&] {
        document = mycode_instance().XMLHttpRequest(
            QStringLiteral("GET"), base_url + QStringLiteral("list.txt"), QString());
        return document.contains(QLatin1String("[ok]"));
    };

    base_url = deployment.server_a_url;
    windows::setCaption(window.Lnews(), QStringLiteral("服务器A"));
    bool linked = attempt();
    if (!linked) {
        mycode_instance().yanshi(0.5);
        linked = attempt();
    }
    if (!linked) {
        base_url = deployment.server_b_url;
        windows::setCaption(window.Lnews(), QStringLiteral("服务器B"));
        linked = attempt();
    }
    if (!linked) {
        mycode_instance().yanshi(0.5);
        linked = attempt();
    }
    if (!linked) {
        windows::setCaption(window.Lnews(), QStringLiteral("联网失败"));
        return;
    }
    window.C_gn(0)->setEnabled(true);
    apply_server_config(document);
}

void apply_server_config(const QString& document) {
    using configdoc::tagValue;
    Fmain& window = main_window();

    if (const auto title = tagValue(document, QStringLiteral("[biaoti]"));
        title && !title->isEmpty()) {
        windows::setTitle(&window, *title);
    }
    if (const auto version = tagValue(document, QStringLiteral("[banben]"))) {
        if (configdoc::readNumber(*version) > client::kClientVersion) {
            platform::showMessageBox(QStringLiteral("本软件已经升级，请下载新版后使用"),
                                     QStringLiteral("升级提示"));
            const auto upgrade = tagValue(document, QStringLiteral("[shengji]"));
            if (!upgrade) {
                throw Failure::subscriptOutOfRange();
            }
            mycode_instance().op_url(*upgrade);
            platform::endProgramNow();
        }
    }
    if (const auto news = tagValue(document, QStringLiteral("[news]")); news && !news->isEmpty()) {
        platform::showMessageBox(*news, QStringLiteral("温馨提示"));
    }
    for (qint16 n = 1; n <= 5; ++n) {
        if (const auto line = tagValue(document, QStringLiteral("[wz%1]").arg(n))) {
            QLabel* label = window.L_ding_ad(n - 1);
            windows::setCaption(label, *line);
            label->setVisible(true);
        }
    }
    for (qint16 n = 1; n <= 2; ++n) {
        if (const auto link = tagValue(document, QStringLiteral("[n%1]").arg(n))) {
            const QStringList parts = configdoc::linkParts(*link);
            QPushButton* button = window.C_zdy(n - 1);
            if (parts.isEmpty()) {
                throw Failure::subscriptOutOfRange();
            }
            windows::setCaption(button, parts.at(0));
            if (parts.size() < 2) {
                throw Failure::subscriptOutOfRange();
            }
            windows::setTag(button, parts.at(1));
        }
    }
}

}  // namespace 联网_采集_登记_共享模块
