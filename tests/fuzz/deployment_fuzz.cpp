// The deployment-file reader (client::loadDeployment) over arbitrary INI text.
//
// Input: the bytes of the deployment file, which the target writes into a file of its own
// (a memory file, read through its /proc path) before each load.
//
// Properties: a load either gives a deployment that passes validateDeployment, with no
// error, or no deployment and exactly one error line: not empty, no line break of any
// kind in it, starting with the file and the number of a line the file has. A key the
// file does not name keeps the build's value.

#include "fuzzsupport.h"

#include "client/deployment.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace {

int memoryFile() {
    static const int fd = [] {
        const int made = memfd_create("deployment.ini", MFD_CLOEXEC);
        if (made < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        return made;
    }();
    return fd;
}

bool isLineBreak(QChar ch) {
    const char16_t unit = ch.unicode();
    return unit == u'\n' || unit == u'\r' || unit == u'\v' || unit == u'\f' || unit == 0x85 ||
           unit == 0x2028 || unit == 0x2029;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memoryFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) {
        std::perror("writing the deployment file");
        std::abort();
    }
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    const client::DeploymentLoad load = client::loadDeployment(path);

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto context = [&] {
        return "file " + fuzz::shownBytes(std::string(reinterpret_cast<const char*>(data), size)) +
               "\nerror " + fuzz::shown(load.error);
    };
    if (load.deployment) {
        FUZZ_CHECK(load.error.isEmpty(), context());
        FUZZ_CHECK(client::validateDeployment(*load.deployment).isEmpty(), context());
        const client::Deployment defaults = client::Deployment::buildDefaults();
        const client::Deployment& d = *load.deployment;
        auto keeps = [&](const char* key, bool same) {
            FUZZ_CHECK(text.contains(QLatin1String(key)) || same,
                       context() + "\nkey " + key + " changed");
        };
        keeps("server_a_url", d.server_a_url == defaults.server_a_url);
        keeps("server_b_url", d.server_b_url == defaults.server_b_url);
        keeps("settings_app_name", d.settings_app_name == defaults.settings_app_name);
        keeps("support_qq_number", d.support_qq_number == defaults.support_qq_number);
        keeps("app_title", d.app_title == defaults.app_title);
        keeps("code_page", d.code_page == defaults.code_page);
        keeps("http_timeout_ms", d.http_timeout_ms == defaults.http_timeout_ms);
        return 0;
    }
    FUZZ_CHECK(!load.error.isEmpty(), context());
    for (const QChar ch : load.error) {
        FUZZ_CHECK(!isLineBreak(ch), context());
    }
    const QString prefix = QStringLiteral("deployment file \"%1\", line ").arg(path);
    FUZZ_CHECK(load.error.startsWith(prefix), context());
    const qsizetype colon = load.error.indexOf(QLatin1String(": "), prefix.size());
    bool ok = false;
    const qsizetype line = load.error.mid(prefix.size(), colon - prefix.size()).toLongLong(&ok);
    FUZZ_CHECK(ok && line >= 1 && line <= text.count(QLatin1Char('\n')) + 1, context());
    return 0;
}
