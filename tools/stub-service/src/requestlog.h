#pragma once

// The request log: one JSON object per line for every request the stub receives, so a test
// can see afterwards exactly what the client sent. Each line is written and flushed before
// the reply is produced, which keeps requests whose reply hangs or breaks on record.
//
//   {"port":N,"method":"POST","path":"/m/gjc3/ip.asp","target":"/m/gjc3/ip.asp",
//    "headers":[["Content-Type","application/x-www-form-urlencoded"],...],
//    "body":"...","decoded":"..."}
//
// "body" and the header names and values carry raw bytes, each byte written as the Latin-1
// character of that value, so any bytes survive. "path" is the percent-decoded path as UTF-8
// text. "decoded" is there only for bodies that start with "id=": the rest, unescaped.
// Headers keep their names and values as received; cpp-httplib sorts them by name.
//
// A log that cannot be opened is reported by open(); writing to a log that was never opened
// does nothing. The class is safe to use from every request thread at once.

#include <httplib.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

class RequestLog {
public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // Opens `path` for appending; false if that fails.
    bool open(const std::string& path);

    // `method` is the one the client sent, which the server may have changed in `request`.
    void write(int port, const std::string& method, const httplib::Request& request,
               const std::string& body);

    // Waits for a line being written to finish and flushes, so the process may leave at
    // once; later writes are dropped.
    void close();

private:
    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
};

// JSON string literal (quotes included) holding each byte of `bytes` as a Latin-1 character.
std::string jsonBytes(std::string_view bytes);

// JSON string literal (quotes included) for UTF-8 text; broken sequences become U+FFFD.
std::string jsonText(std::string_view utf8);
