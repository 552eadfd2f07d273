#include "globals.h"

#include "client/startsequence.h"
#include "windows/fmain.h"

#include <QTimer>

namespace 软件初始化 {

QString base_url;
QString install_key;

namespace {

client::Deployment& current() {
    static client::Deployment deployment = client::Deployment::buildDefaults();
    return deployment;
}

}  // namespace

void use_deployment(const client::Deployment& deployment) {
    current() = deployment;
}

const client::Deployment& deployment() {
    return current();
}

void start_up() {
    if (Fmain* window = Fmain::loaded()) {
        // An interval of 0 stops the timer: it never ticks again in this run, so the
        // sequence cannot start twice, whatever pumps events later.
        window->Timer_load()->stop();
        window->Timer_load()->setInterval(0);
    }
    联网_采集_登记_共享模块::run_start_sequence();
}

}  // namespace 软件初始化
