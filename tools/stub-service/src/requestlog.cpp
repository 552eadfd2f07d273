/*
 * Formats a request as one line of JSON and appends it to a file. write() builds the whole line
 * before it takes the lock, so request threads wait for each other only during output. jsonBytes()
 * serves data that may hold any byte, jsonText() text meant to be UTF-8.
 */
#include "requestlog.h"

#include <chrono>

#include "textcodec.h"

namespace {

void appendUnicodeEscape(std::string& out, unsigned value) {
    // Room for six characters and the terminator; the callers pass single bytes, so four hex
    // digits are enough.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04X", value);
    out += buffer;
}

// cpp-httplib stores the peer's and its own address among the headers; they were never sent.
bool isAddedByServer(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
           name == "LOCAL_PORT";
}

}  // namespace

std::string jsonBytes(std::string_view bytes) {
    std::string out = "\"";
    out.reserve(bytes.size() + 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20 || byte >= 0x7F) {
            appendUnicodeEscape(out, byte);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

std::string jsonText(std::string_view utf8) {
    const std::string clean = sanitizeUtf8(utf8);
    std::string out = "\"";
    out.reserve(clean.size() + 2);
    for (const char c : clean) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20 || byte == 0x7F) {
            // Bytes from 0x80 up are parts of longer UTF-8 characters and are copied as they are;
            // escaping them one by one would tear the characters apart.
            appendUnicodeEscape(out, byte);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

RequestLog::~RequestLog() {
    close();
}

bool RequestLog::open(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_file = std::fopen(path.c_str(), "ab");
    return m_file != nullptr;
}

void RequestLog::write(int port, const std::string& method, const httplib::Request& request,
                       const std::string& body) {
    // Milliseconds on the steady clock, so that tests can see the pauses between requests.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::string line = "{\"port\":" + std::to_string(port);
    line += ",\"time_ms\":" +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    line += ",\"method\":" + jsonBytes(method);
    line += ",\"path\":" + jsonText(request.path);
    line += ",\"target\":" + jsonBytes(request.target);
    line += ",\"headers\":[";
    bool first = true;
    for (const auto& [name, value] : request.headers) {
        if (isAddedByServer(name)) {
            continue;
        }
        line += first ? "[" : ",[";
        line += jsonBytes(name) + "," + jsonBytes(value) + "]";
        first = false;
    }
    line += "],\"body\":" + jsonBytes(body);
    if (body.rfind("id=", 0) == 0) {
        line += ",\"decoded\":" + jsonText(unescapeToUtf8(std::string_view(body).substr(3)));
    }
    line += "}\n";

    // Writing and flushing under one lock keeps the lines of two threads from mixing.
    std::lock_guard lock(m_mutex);
    if (m_file != nullptr) {
        std::fwrite(line.data(), 1, line.size(), m_file);
        std::fflush(m_file);
    }
}

void RequestLog::close() {
    std::lock_guard lock(m_mutex);
    if (m_file != nullptr) {
        std::fclose(m_file);
        // The null pointer makes write() drop later lines and lets the destructor call close()
        // again after an explicit call.
        m_file = nullptr;
    }
}
