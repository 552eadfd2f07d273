/*
 * Turns the command line into StubOptions, or into an error text at the first argument that does
 * not fit. parseStubOptions() walks the arguments once and gives the part of a --fault value after
 * the first "=" to parseFaultMode(). That function takes a request range off the end with
 * parseRange() and reads the rest as a mode name with an optional argument. Files and folders are
 * at most tested here, not opened.
 */
#include "stuboptions.h"

#include "textcodec.h"

#include <charconv>
#include <filesystem>
#include <string_view>

#include <unistd.h>

const char* const kStubUsage =
    "usage: keyword-stub-service --content DIR [--base /m/gjc3/] [--port N]... [--log FILE]\n"
    "                            [--code-page GBK] [--fault RESOURCE=MODE[@N|@M-N]]...\n"
    "                            [--tls CERT KEY]\n"
    "modes: status:CODE  empty  file:PATH  redirect:URL  redirect307:URL  redirect308:URL\n"
    "       hang  close  reset  drip[:MS]  oversize[:MIB]\n"
    "@N: only the first N requests of the resource; @M-N: only its M-th to N-th\n"
    "--tls: serve HTTPS with the PEM certificate (chain) CERT and its key KEY\n";

namespace {

// Whole-string decimal conversion; partial numbers such as "12x" are refused.
template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // A number too large for the type shows in ec, leftover text in ptr, so both are checked.
    // from_chars() also refuses leading spaces and a plus sign.
    return ec == std::errc() && ptr == end;
}

bool isReadableFile(const std::string& path) {
    std::error_code ec;
    // The file type is tested as well because access() can also succeed for a folder.
    return std::filesystem::is_regular_file(path, ec) && access(path.c_str(), R_OK) == 0;
}

// "N" (requests 1 to N) or "M-N" (requests M to N), counted from 1.
bool parseRange(std::string_view text, Fault& fault) {
    // Stays 1 for a bare "N": "3" covers requests 1 to 3, "2-4" covers 2 to 4. "0" is accepted and
    // covers no request. "-5" is refused, as the part before its dash is empty.
    long long first = 1;
    long long last = 0;
    const auto dash = text.find('-');
    if (dash == std::string_view::npos) {
        if (!parseNumber(text, last) || last < 0) {
            return false;
        }
    } else if (!parseNumber(text.substr(0, dash), first) ||
               !parseNumber(text.substr(dash + 1), last) || first < 1 || last < first) {
        return false;
    }
    // Stored only after all checks, so text that is no range leaves the fault's defaults untouched
    // for parseFaultMode() to go on with.
    fault.first = first;
    fault.limit = last;
    return true;
}

}  // namespace

std::optional<Fault> parseFaultMode(const std::string& text) {
    Fault fault;
    std::string mode = text;

    // "@N" or "@M-N" is taken from the end only, so a fault file path may hold an '@' of its
    // own as long as no bare number or range follows its last one.
    const auto at = mode.rfind('@');
    if (at != std::string::npos) {
        // "file:a@b" keeps its whole path because "b" is no range, "file:a@2" loses the "@2", and
        // "hang@x" is refused.
        if (parseRange(std::string_view(mode).substr(at + 1), fault)) {
            mode.erase(at);
        } else if (mode.compare(0, 5, "file:") != 0 && mode.compare(0, 8, "redirect") != 0) {
            return std::nullopt;
        }
    }

    // The first colon separates the argument, so the colons inside a redirect URL stay in it.
    const auto colon = mode.find(':');
    const std::string name = mode.substr(0, colon);
    const bool hasArgument = colon != std::string::npos;
    const std::string argument = hasArgument ? mode.substr(colon + 1) : std::string();

    if (name == "status") {
        if (!hasArgument || !parseNumber(argument, fault.status) || fault.status < 100 ||
            fault.status > 599) {
            return std::nullopt;
        }
        fault.mode = Fault::Mode::Status;
    } else if (name == "empty" && !hasArgument) {
        // Modes that take no argument test for its absence here, so "empty:1" matches no branch
        // and is refused at the end of the chain.
        fault.mode = Fault::Mode::Empty;
    } else if (name == "file") {
        // Catches both "file" and "file:", since a missing argument is an empty string too.
        if (argument.empty()) {
            return std::nullopt;
        }
        fault.mode = Fault::Mode::File;
        fault.filePath = argument;
    } else if (name == "redirect" || name == "redirect307" || name == "redirect308") {
        if (argument.empty()) {
            return std::nullopt;
        }
        fault.mode = Fault::Mode::Redirect;
        // "redirect" has eight letters, so substr(8) of "redirect307" is "307". Just the two
        // numbered names get here, so std::stoi() cannot fail.
        fault.status = name == "redirect" ? 302 : std::stoi(name.substr(8));
        fault.location = argument;
    } else if (name == "hang" && !hasArgument) {
        fault.mode = Fault::Mode::Hang;
    } else if (name == "close" && !hasArgument) {
        fault.mode = Fault::Mode::Close;
    } else if (name == "reset" && !hasArgument) {
        fault.mode = Fault::Mode::Reset;
    } else if (name == "drip") {
        // Without an argument the default pause of Fault stays. "drip:0" is allowed, unlike
        // "oversize:0" below.
        if (hasArgument && (!parseNumber(argument, fault.dripMillis) || fault.dripMillis < 0)) {
            return std::nullopt;
        }
        fault.mode = Fault::Mode::Drip;
    } else if (name == "oversize") {
        if (hasArgument && (!parseNumber(argument, fault.mebibytes) || fault.mebibytes == 0)) {
            return std::nullopt;
        }
        fault.mode = Fault::Mode::Oversize;
    } else {
        return std::nullopt;
    }
    return fault;
}

std::optional<StubOptions> parseStubOptions(int argc, char** argv, std::string& error) {
    StubOptions options;
    bool contentGiven = false;

    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        std::string value;
        bool hasValue = false;
        // Both "--port 5" and "--port=5" are accepted.
        if (const auto eq = option.find('=');
            option.rfind("--", 0) == 0 && eq != std::string::npos) {
            // Splits at the first "=", so "--fault=list.txt=hang" gives the value "list.txt=hang".
            value = option.substr(eq + 1);
            option.erase(eq);
            hasValue = true;
        }
        if (option == "--help" || option == "-h") {
            // The loop goes on, so a bad argument after --help is still an error.
            options.helpWanted = true;
            continue;
        }
        if (option == "--tls") {
            // Two values, so the "--option=value" form cannot carry them.
            if (hasValue || i + 2 >= argc) {
                error = "--tls needs two values: --tls CERT KEY";
                return std::nullopt;
            }
            // An empty path means that --tls has not been seen, as isReadableFile() lets no empty
            // path through.
            if (!options.certificatePath.empty()) {
                error = "--tls given more than once";
                return std::nullopt;
            }
            // The check above made sure that two more arguments exist; i steps over both so that
            // they are not read as options.
            const std::string certificate = argv[++i];
            const std::string key = argv[++i];
            for (const std::string& path : {certificate, key}) {
                if (!isReadableFile(path)) {
                    error = "--tls: not a readable file: " + path;
                    return std::nullopt;
                }
            }
            options.certificatePath = certificate;
            options.keyPath = key;
            continue;
        }
        const bool known = option == "--content" || option == "--base" || option == "--port" ||
                           option == "--log" || option == "--code-page" || option == "--fault";
        if (!known) {
            error = "unknown option: " + option;
            return std::nullopt;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                error = option + " needs a value";
                return std::nullopt;
            }
            // Taken as it stands, even when it begins with "--": "--log --port" names a log file
            // "--port".
            value = argv[++i];
        }

        if (option == "--content") {
            std::error_code ec;
            if (!std::filesystem::is_directory(value, ec)) {
                error = "--content: not a folder: " + value;
                return std::nullopt;
            }
            options.contentDir = value;
            contentGiven = true;
        } else if (option == "--base") {
            if (value.empty() || value.front() != '/' || value.back() != '/') {
                error = "--base must start and end with '/': " + value;
                return std::nullopt;
            }
            options.base = value;
        } else if (option == "--port") {
            int port = 0;
            if (!parseNumber(value, port) || port < 0 || port > 65535) {
                error = "--port: not a port number: " + value;
                return std::nullopt;
            }
            // Ports add up, whereas a repeated --content, --base, --log or --code-page replaces
            // the earlier value.
            options.ports.push_back(port);
        } else if (option == "--log") {
            if (value.empty()) {
                error = "--log needs a file name";
                return std::nullopt;
            }
            options.logPath = value;
        } else if (option == "--code-page") {
            if (!CodePage::isKnown(value)) {
                error = "--code-page: iconv does not know " + value;
                return std::nullopt;
            }
            options.codePage = value;
        } else if (option == "--fault") {
            // Later "=" signs belong to the mode, for instance in the query of a redirect URL. A
            // position of 0 would mean an empty resource name.
            const auto eq = value.find('=');
            if (eq == std::string::npos || eq == 0) {
                error = "--fault wants RESOURCE=MODE[@N]: " + value;
                return std::nullopt;
            }
            const std::string resource = value.substr(0, eq);
            auto fault = parseFaultMode(value.substr(eq + 1));
            if (!fault) {
                error = "--fault: bad mode: " + value;
                return std::nullopt;
            }
            // emplace() keeps an existing entry and reports false, which turns a second fault for
            // the same resource into an error.
            if (!options.faults.emplace(resource, *fault).second) {
                error = "--fault: more than one fault for " + resource;
                return std::nullopt;
            }
        }
    }

    // Can be judged only after the loop, because --help may come last and lifts the need for a
    // folder.
    if (!contentGiven && !options.helpWanted) {
        error = "--content DIR is required";
        return std::nullopt;
    }
    return options;
}
