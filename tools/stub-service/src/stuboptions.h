#pragma once

// The command line of the stub service, parsed into one value. parseStubOptions() checks
// every option and value it can check up front (folders exist, ports are numbers, the code
// page is known to iconv, fault descriptions are well formed); on the first problem it
// returns nothing and puts a one-line explanation into the error text. The certificate and
// key of "--tls" are only checked to be readable files here; whether they make a usable
// pair is found when the listeners are made. Fault files named by
// "file:" are read when a request needs them, so tests may write them after the start.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

// How one resource misbehaves, from "--fault RESOURCE=MODE[@N]" or "RESOURCE=MODE@M-N".
struct Fault {
    enum class Mode { Status, Empty, File, Hang, Close, Reset, Drip, Oversize, Redirect };

    Mode mode = Mode::Status;
    int status = 200;            // Status: the code to send with the normal body; Redirect: 302,
                                 // or the 307/308 that keeps the method and the body
    std::string filePath;        // File: the bytes to send
    std::string location;        // Redirect: where the reply points
    int dripMillis = 1000;       // Drip: the pause between two bytes
    std::size_t mebibytes = 17;  // Oversize: the body size
    long long first = 1;         // "@M-N": from the M-th request of the resource on (from 1)
    long long limit = -1;        // "@N", "@M-N": up to the N-th request; -1: always
};

struct StubOptions {
    std::string contentDir;
    std::string base = "/m/gjc3/";
    std::vector<int> ports;  // empty means one listener on any free port
    std::string logPath;     // empty: no request log
    std::string codePage = "GBK";
    std::map<std::string, Fault> faults;  // by resource name under the base, or "*"
    // "--tls CERT KEY": every listener speaks HTTPS with this PEM certificate (chain) and
    // key; both empty: plain HTTP.
    std::string certificatePath;
    std::string keyPath;
    bool helpWanted = false;
};

std::optional<StubOptions> parseStubOptions(int argc, char** argv, std::string& error);

// Parses the part after "RESOURCE=" of a fault description; nothing if it is malformed.
std::optional<Fault> parseFaultMode(const std::string& text);

extern const char* const kStubUsage;
