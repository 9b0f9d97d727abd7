// What the two programs' command lines share (CLI11): whole-number options whose error gives the
// accepted range, a help layout with one line per option (its default in the text), and the
// exit codes: 0 after --help or --version, 2 for a bad command line.
#pragma once

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

constexpr int kUsageExitCode = 2;

// Accepts a whole number from min to max; CLI11 puts the option's name in front of the message.
inline CLI::Validator WholeNumber(int64_t min, int64_t max) {
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            int64_t value = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min ||
                value > max)
                return "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                       ", got \"" + text + "\"";
            return {};
        },
        "", "");
}

// "text (default: value)": the help shows each option's default in its own words.
inline std::string WithDefault(const std::string& text, const std::string& value) {
    return text + " (default: " + value + ")";
}

// Options as "--name TYPE" and their text; CLI11's own "=default" and "Needs:" notes are left out,
// since the texts say it.
class HelpLayout : public CLI::Formatter {
public:
    HelpLayout() { column_width(32); }
    std::string make_option_opts(const CLI::Option* option) const override {
        const std::string type = option->get_type_name();
        return type.empty() ? std::string() : " " + type;
    }
};

// Sets up the help layout, -h/--help and --version.
// Options added afterwards take their last value when given twice, so a script's defaults can be
// overridden by the arguments it passes on.
inline void SetUpCommandLine(CLI::App& app, const std::string& versionText) {
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.formatter(std::make_shared<HelpLayout>());
    app.set_help_flag("-h,--help", "print this help and exit");
    app.set_version_flag("--version", versionText, "print the version and exit");
    app.get_formatter()->label("OPTIONS", "OPTION...");
}

// Parses argv; empty when the program goes on. Otherwise the exit code: 0 once --help or
// --version has printed, kUsageExitCode once "PROGRAM: what is wrong" is on stderr.
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv) {
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::printf("%s\n", e.what());
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "%s: %s\nRun %s --help for the options.\n", app.get_name().c_str(), e.what(),
                     app.get_name().c_str());
        return kUsageExitCode;
    }
}
