#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <time.h>

// What the start-up probe and the floor programs tell bench/startup: one "name value" line
// per moment or figure, in a file the script names. Moments are nanoseconds on
// CLOCK_MONOTONIC, the clock the script reads just before it starts the process, so a
// moment less the script's reading is the time since the process was started.
namespace startupreport {

inline std::int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// Appends lines to one file, each written through at once, so that what was reported
// survives a process that is ended without unwinding. A report without a file (the path
// could not be opened) drops its lines; ok() says so.
class Report {
public:
    explicit Report(const std::string& path) : m_file(std::fopen(path.c_str(), "w")) {}
    ~Report() {
        if (m_file != nullptr) {
            std::fclose(m_file);
        }
    }
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    bool ok() const { return m_file != nullptr; }

    void line(const char* name, long long value) {
        if (m_file != nullptr) {
            std::fprintf(m_file, "%s %lld\n", name, value);
            std::fflush(m_file);
        }
    }
    void line(const char* name, long long first, long long second) {
        if (m_file != nullptr) {
            std::fprintf(m_file, "%s %lld %lld\n", name, first, second);
            std::fflush(m_file);
        }
    }
    void moment(const char* name) { line(name, monotonicNs()); }

private:
    std::FILE* m_file;
};

}  // namespace startupreport
