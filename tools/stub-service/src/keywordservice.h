#pragma once

// What the keyword service answers when nothing is made to go wrong.
//
// resourceName() maps a request path to the name of a resource under the base path, and
// refuses everything outside it. reply() produces the normal answer for a resource:
//   - "ip.asp" records the install key from the "id=" field and answers "ok";
//   - "tijiao.asp" hands out and checks captchas per install key (see handleSubmission);
//   - any other name is a file of the content folder. Text files (.txt .html .htm .asp) are
//     stored as UTF-8 and sent in the code page; other files go out unchanged. A missing
//     file, a folder, or a name that tries to leave the content folder gives 404.
// The captchas and install keys live in memory for the life of the process and are shared
// by every listener; all members may be called from many request threads at once.

#include "textcodec.h"

#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

struct StubReply {
    int status = 200;
    std::string contentType;
    std::string body;
};

class KeywordService {
public:
    KeywordService(std::string contentDir, std::string base, CodePage codePage);

    // The name under the base path, or nothing when `path` lies outside it or is the base
    // itself.
    std::optional<std::string> resourceName(const std::string& path) const;

    StubReply reply(const std::string& name, const std::string& body);

    // The Content-Type a resource of this name is sent with.
    std::string contentTypeFor(const std::string& name) const;

    StubReply notFound() const;

    // Install keys received by ip.asp so far, in order.
    std::vector<std::string> installKeys() const;

private:
    StubReply textReply(const std::string& utf8) const;
    StubReply fileReply(const std::string& name) const;
    StubReply handleSubmission(const std::string& body);
    std::string issueCaptchaLocked(const std::string& installKey);  // REQUIRES: m_mutex held

    std::string m_contentDir;
    std::string m_base;
    CodePage m_codePage;

    mutable std::mutex m_mutex;
    std::mt19937 m_random;
    std::map<std::string, std::string> m_captchas;  // last captcha issued, by install key
    std::vector<std::string> m_installKeys;
};
