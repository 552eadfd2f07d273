/*
 * Turns a resource name and a request body into a StubReply. Callers first strip the base path
 * with resourceName(); reply() then answers two names itself and passes the rest to fileReply(),
 * which reads the file anew for each request. Messages are split as UTF-8, and text is converted
 * to the code page just before it goes into a reply. m_mutex guards the captchas, the install keys
 * and the random generator.
 */
#include "keywordservice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

const std::string kFieldSeparator = "[*]";

std::string lowerExtension(const std::string& name) {
    std::string extension = std::filesystem::path(name).extension().string();
    // The unsigned char parameter matters: std::tolower() is undefined for negative values, which
    // bytes from 0x80 up would give as plain char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool isTextFile(const std::string& name) {
    const std::string ext = lowerExtension(name);
    return ext == ".txt" || ext == ".html" || ext == ".htm" || ext == ".asp";
}

// A name may reach into subfolders of the content folder but never out of it: every
// segment must be a plain name, so "..", "." and empty segments (absolute paths) fail.
bool isSafeName(const std::string& name) {
    // A zero byte would end the path early once it reaches the system, and a backslash separates
    // folders on some platforms.
    if (name.empty() || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    // With "<=" a trailing slash is still seen: for "a/" the second round starts at 2, finds an
    // empty segment and refuses the name.
    while (start <= name.size()) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        const std::string segment = name.substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

// Returns at least one field, and separators at the ends give empty ones: "[*]1[*]" becomes "",
// "1", "".
std::vector<std::string> splitFields(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t next = text.find(kFieldSeparator, start);
        if (next == std::string::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, next - start));
        start = next + kFieldSeparator.size();
    }
}

// A body that does not start with "id=" gives an empty string. handleSubmission() then sees a
// single field and answers bad_request.
std::string idField(const std::string& body) {
    return body.rfind("id=", 0) == 0 ? unescapeToUtf8(std::string_view(body).substr(3))
                                     : std::string();
}

}  // namespace

KeywordService::KeywordService(std::string contentDir, std::string base, CodePage codePage)
    : m_contentDir(std::move(contentDir)),
      m_base(std::move(base)),
      m_codePage(std::move(codePage)),
      m_random(std::random_device{}()) {}

std::optional<std::string> KeywordService::resourceName(const std::string& path) const {
    // The "<=" refuses the base itself. With the base "/m/gjc3/", the path "/m/gjc3/list.txt"
    // gives "list.txt".
    if (path.size() <= m_base.size() || path.compare(0, m_base.size(), m_base) != 0) {
        return std::nullopt;
    }
    return path.substr(m_base.size());
}

std::string KeywordService::contentTypeFor(const std::string& name) const {
    // Tested before the extension, since ".asp" would otherwise make these two text/html.
    if (name == "ip.asp" || name == "tijiao.asp") {
        return "text/plain; charset=" + m_codePage.name();
    }
    const std::string ext = lowerExtension(name);
    if (ext == ".txt") {
        return "text/plain; charset=" + m_codePage.name();
    }
    if (ext == ".html" || ext == ".htm" || ext == ".asp") {
        return "text/html; charset=" + m_codePage.name();
    }
    static const std::map<std::string, std::string> kRawTypes = {
        {".png", "image/png"},      {".svg", "image/svg+xml"},     {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},    {".gif", "image/gif"},         {".css", "text/css"},
        {".js", "text/javascript"}, {".json", "application/json"}, {".ico", "image/x-icon"},
    };
    const auto it = kRawTypes.find(ext);
    return it != kRawTypes.end() ? it->second : "application/octet-stream";
}

StubReply KeywordService::notFound() const {
    return {404, "text/plain; charset=utf-8", "not found\n"};
}

StubReply KeywordService::reply(const std::string& name, const std::string& body) {
    if (name == "ip.asp") {
        std::lock_guard lock(m_mutex);
        m_installKeys.push_back(idField(body));
        return textReply("ok");
    }
    if (name == "tijiao.asp") {
        return handleSubmission(body);
    }
    return fileReply(name);
}

std::vector<std::string> KeywordService::installKeys() const {
    std::lock_guard lock(m_mutex);
    return m_installKeys;
}

StubReply KeywordService::textReply(const std::string& utf8) const {
    return {200, "text/plain; charset=" + m_codePage.name(), m_codePage.fromUtf8(utf8)};
}

StubReply KeywordService::fileReply(const std::string& name) const {
    // Has to come before the join below: appending an absolute path with "/" would drop the
    // content folder altogether.
    if (!isSafeName(name)) {
        return notFound();
    }
    const std::filesystem::path path = std::filesystem::path(m_contentDir) / name;
    std::error_code ec;
    // With an error code this overload returns false instead of throwing, so a path that cannot be
    // examined also ends as 404.
    if (!std::filesystem::is_regular_file(path, ec)) {
        return notFound();
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return notFound();
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (isTextFile(name)) {
        bytes = m_codePage.fromUtf8(bytes);
    }
    return {200, contentTypeFor(name), std::move(bytes)};
}

// The message is "[*]type[*]captcha[*]keyword[*]qq[*]mailbox[*]installkey[*]": type 1 asks
// for a captcha, type 2 submits with the captcha the user typed. A submission is accepted
// only with the captcha issued last for the same install key, and each accepted submission
// gets a fresh captcha so the next one must ask again or use the new one.
StubReply KeywordService::handleSubmission(const std::string& body) {
    const std::vector<std::string> fields = splitFields(idField(body));
    // The leading separator makes fields[0] empty, which puts the type at 1, the captcha at 2 and
    // the install key at 6. An eighth field exists only if a separator follows the key.
    if (fields.size() < 8 || (fields[1] != "1" && fields[1] != "2")) {
        return textReply("[*]bad_request[*]");
    }
    const std::string& installKey = fields[6];
    // Checking and renewing under one lock lets only one of two racing submissions through.
    std::unique_lock lock(m_mutex);
    if (fields[1] == "2") {
        const auto it = m_captchas.find(installKey);
        // Looking up with find() keeps an unknown key from gaining an empty entry that an empty
        // captcha would match. A wrong captcha leaves the stored one in force.
        if (it == m_captchas.end() || it->second != fields[2]) {
            lock.unlock();
            return textReply("[*]login_err[*]");
        }
    }
    // Reached by type 1 and by an accepted type 2; either way the new captcha replaces the one
    // stored for this key.
    const std::string captcha = issueCaptchaLocked(installKey);
    lock.unlock();
    return textReply("[*]login_ok[*]" + captcha + "[*]");
}

std::string KeywordService::issueCaptchaLocked(const std::string& installKey) {
    std::uniform_int_distribution<int> digits(0, 999999);
    char captcha[8];
    // Pads with zeros, so 42 becomes "000042"; six digits and the terminator fit the buffer.
    std::snprintf(captcha, sizeof captcha, "%06d", digits(m_random));
    m_captchas[installKey] = captcha;
    return captcha;
}
