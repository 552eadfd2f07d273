#pragma once

#include "platform/runtime.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The deployment: the values an installation fixes for the client (the two servers, the
// name in the per-user settings store, the support QQ number, the application's title,
// the ANSI code page and the HTTP phase time-out).
//
// A build carries defaults from its CMake cache variables (KC_SERVER_A_URL, ...). A
// deployment file, an INI file with a group [deployment], overrides any of them at run
// time; a key it leaves out keeps the build's value. The result is checked as a whole
// before the client starts: the first bad value gives one line naming the key and the
// value, and nothing starts.
namespace client {

struct Deployment {
    // Each field is named as its key in the deployment file.
    QString server_a_url;       // base address of server A, tried first
    QString server_b_url;       // base address of server B, tried when A fails
    QString settings_app_name;  // the application name in the per-user settings store
    QString support_qq_number;  // completes the caption of the support link button
    QString app_title;          // the title of untitled message boxes
    QByteArray code_page;       // the ANSI code page of the service's text
    int http_timeout_ms = 0;    // each phase of an HTTP exchange

    // The values this build was configured with.
    static Deployment buildDefaults();

    // What the platform layer takes from the deployment.
    platform::RuntimeOptions runtimeOptions() const;
};

// The longest phase time-out accepted, one hour: four of them bound a whole exchange.
inline constexpr int kMaxHttpTimeoutMs = 3600 * 1000;

struct DeploymentLoad {
    std::optional<Deployment> deployment;  // set when everything was valid
    QString error;                         // one line, set otherwise
};

// Checks every value of the deployment; returns the empty text when all are valid, else
// one line naming the first bad key and its value.
QString validateDeployment(const Deployment& deployment);

// The build defaults, overridden by the deployment file when a path is given, checked.
DeploymentLoad loadDeployment(const QString& deploymentFile);

}  // namespace client
