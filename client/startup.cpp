#include "client/startup.h"

#include "client/session.h"
#include "client/startsequence.h"
#include "windows/fmain.h"

#include <QTimer>

namespace 软件初始化 {

void start_up(client::Session& session) {
    // An interval of 0 stops the timer: it never ticks again in this run, so the sequence
    // cannot start twice, whatever pumps events later.
    session.window().Timer_load()->stop();
    session.window().Timer_load()->setInterval(0);
    联网_采集_登记_共享模块::run_start_sequence(session);
}

}  // namespace 软件初始化
