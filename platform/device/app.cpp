// Application facts on Linux, with settings that let tests and headless runs simulate a device.
#include "platform/device/app.h"

#include <SDL.h>
#include <sys/utsname.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/core/regular_file.h"
#include "platform/core/settings.h"
#include "platform/device/device_id.h"
#include "platform/device/url_command.h"
#include "platform/storage/prefs.h"

namespace {

// Holds what the Application setters change together with the cached device id, all in one value,
// so Reset can restore every default by assigning a fresh State. A field added here is reset with
// the rest.
struct State {
    // Empty means no fixed answer: InternetReachability then asks the provider, if one is set.
    std::optional<NetworkReachability> reachability;
    std::function<NetworkReachability()> reachabilityProvider;
    std::vector<std::string> openedUrls;
    bool quitRequested = false;
    std::function<void()> quitHandler;
    // -1 means no rate was asked for; SetTargetFrameRate turns zero and negative values into it.
    int targetFrameRate = -1;
    std::string deviceId;  // of the data folder below, read once
    // The folder `deviceId` was loaded from; when the data folder differs from it, the id is
    // loaded again.
    std::string deviceIdFolder;
};

// The state is built on the first call, so code running during static initialisation can use it
// too. Callers get a reference and change the one shared object.
State& Current() {
    static State state;
    return state;
}

// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values, which a plain char above 0x7F may have.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A file that cannot be read gives an empty string, just as a blank first line does, so callers
// need only one test before falling back. Trailing whitespace, including a carriage return, is cut
// off.
std::string FirstLine(const char* path) {
    std::string line;
    try {
        const std::string text = ReadRegularFile(path);
        // Without a newline find returns npos, and substr then takes the whole text.
        line = text.substr(0, text.find('\n'));
    } catch (const FileReadError&) {
        return {};
    }
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

// Indexed by the numeric value of SystemLanguage, so the order here must match the enum and
// Unknown must stay its last value, since the array's size comes from it. A name missing at the
// end would still compile and leave an empty entry.
constexpr std::array<std::string_view, static_cast<size_t>(SystemLanguage::Unknown) + 1> kLanguageNames = {
    "Afrikaans",
    "Arabic",
    "Basque",
    "Belarusian",
    "Bulgarian",
    "Catalan",
    "Chinese",
    "Czech",
    "Danish",
    "Dutch",
    "English",
    "Estonian",
    "Faroese",
    "Finnish",
    "French",
    "German",
    "Greek",
    "Hebrew",
    "Hungarian",
    "Icelandic",
    "Indonesian",
    "Italian",
    "Japanese",
    "Korean",
    "Latvian",
    "Lithuanian",
    "Norwegian",
    "Polish",
    "Portuguese",
    "Romanian",
    "Russian",
    "SerboCroatian",
    "Slovak",
    "Slovenian",
    "Spanish",
    "Swedish",
    "Thai",
    "Turkish",
    "Ukrainian",
    "Vietnamese",
    "ChineseSimplified",
    "ChineseTraditional",
    "Hindi",
    "Unknown",
};

// `code` must be lower case, because the lookup compares it with a lowered language part. Several
// codes may share a language, as "he" and "iw" do.
struct LocaleCode {
    std::string_view code;
    SystemLanguage language;
};

// ISO 639 codes; Chinese is split by region below.
constexpr LocaleCode kLocaleCodes[] = {
    {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},
    {"eu", SystemLanguage::Basque},        {"be", SystemLanguage::Belarusian},
    {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},
    {"nl", SystemLanguage::Dutch},         {"en", SystemLanguage::English},
    {"et", SystemLanguage::Estonian},      {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},
    {"de", SystemLanguage::German},        {"el", SystemLanguage::Greek},
    {"he", SystemLanguage::Hebrew},        {"iw", SystemLanguage::Hebrew},
    {"hu", SystemLanguage::Hungarian},     {"is", SystemLanguage::Icelandic},
    {"id", SystemLanguage::Indonesian},    {"in", SystemLanguage::Indonesian},
    {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},
    {"lt", SystemLanguage::Lithuanian},    {"nb", SystemLanguage::Norwegian},
    {"nn", SystemLanguage::Norwegian},     {"no", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},
    {"ro", SystemLanguage::Romanian},      {"ru", SystemLanguage::Russian},
    {"sr", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian},
    {"bs", SystemLanguage::SerboCroatian}, {"sh", SystemLanguage::SerboCroatian},
    {"sk", SystemLanguage::Slovak},        {"sl", SystemLanguage::Slovenian},
    {"es", SystemLanguage::Spanish},       {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai},          {"tr", SystemLanguage::Turkish},
    {"uk", SystemLanguage::Ukrainian},     {"vi", SystemLanguage::Vietnamese},
    {"hi", SystemLanguage::Hindi},
};

// The system's machine id (systemd's, else D-Bus'); "app.machineId" simulates one, and set
// empty, a machine without any (containers, many CI machines).
std::string MachineId() {
    if (Settings::Has("app.machineId")) return Settings::GetString("app.machineId");
    std::string machineId = FirstLine("/etc/machine-id");
    return machineId.empty() ? FirstLine("/var/lib/dbus/machine-id") : machineId;
}

bool IsHttpsUrl(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    if (url.size() <= kScheme.size() || Lower(url.substr(0, kScheme.size())) != kScheme) return false;
    // Control characters and spaces are never part of a valid address; a launcher might split on them.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return url[kScheme.size()] != '/';
}

}  // namespace

// A value outside the table, even a negative one that the cast makes huge, gives "Unknown" instead
// of reading past the end.
std::string_view SystemLanguageName(SystemLanguage language) {
    auto index = static_cast<size_t>(language);
    return index < kLanguageNames.size() ? kLanguageNames[index] : "Unknown";
}

// Ignores case. Unknown is the answer both for the name "unknown" and for a name not in the table,
// so a caller that cares must tell the two apart itself.
SystemLanguage SystemLanguageFromName(std::string_view name) {
    std::string wanted = Lower(name);
    for (size_t i = 0; i < kLanguageNames.size(); ++i)
        if (Lower(kLanguageNames[i]) == wanted) return static_cast<SystemLanguage>(i);
    return SystemLanguage::Unknown;
}

// For "pt_BR.UTF-8" the code ends at the underscore, "pt" is looked up and Portuguese comes back.
// An empty locale and the C and POSIX ones count as English.
SystemLanguage SystemLanguageFromLocale(std::string_view locale) {
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C."))
        return SystemLanguage::English;
    // language[_territory][.codeset][@modifier]
    std::string_view code = locale.substr(0, locale.find_first_of("_-.@"));
    std::string language = Lower(code);
    // Keeps its leading separator, so "zh_TW.UTF-8" leaves "_tw.utf-8"; the region tests below
    // rely on that underscore.
    std::string rest = Lower(locale.substr(code.size()));
    if (language == "zh") {
        // A region counts only directly after the language, while a script is found anywhere.
        // "zh_Hans_HK" therefore passes this test by and is taken as simplified below.
        if (rest.find("hant") != std::string::npos || rest.starts_with("_tw") || rest.starts_with("_hk") ||
            rest.starts_with("_mo"))
            return SystemLanguage::ChineseTraditional;
        if (rest.find("hans") != std::string::npos || rest.starts_with("_cn") || rest.starts_with("_sg"))
            return SystemLanguage::ChineseSimplified;
        return SystemLanguage::Chinese;
    }
    for (const auto& entry : kLocaleCodes)
        if (entry.code == language) return entry.language;
    return SystemLanguage::Unknown;
}

RuntimePlatform Application::Platform() {
    if (!Settings::Has("app.platform")) return RuntimePlatform::LinuxPlayer;
    std::string name = Lower(Settings::GetString("app.platform"));
    if (name == "linux" || name == "linuxplayer") return RuntimePlatform::LinuxPlayer;
    if (name == "android") return RuntimePlatform::Android;
    if (name == "ios" || name == "iphone" || name == "iphoneplayer") return RuntimePlatform::IPhonePlayer;
    if (name == "windows" || name == "windowsplayer") return RuntimePlatform::WindowsPlayer;
    if (name == "osx" || name == "macos" || name == "osxplayer") return RuntimePlatform::OSXPlayer;
    // Nothing is returned after this call, so it has to leave by throwing.
    Settings::ThrowMalformed("app.platform", "linux, android, ios, windows or osx");
}

// Follows the simulated platform, so "app.platform" set to android makes this true on a Linux
// desktop.
bool Application::IsMobilePlatform() {
    RuntimePlatform platform = Platform();
    return platform == RuntimePlatform::Android || platform == RuntimePlatform::IPhonePlayer;
}

std::string Application::Version() { return Settings::GetString("app.version", "1.0"); }

std::string Application::Identifier() {
    return Settings::GetString("app.bundleId", "com.kestro.ragdollblast");
}

::SystemLanguage Application::SystemLanguage() {
    if (Settings::Has("app.language")) {
        std::string name = Settings::GetString("app.language");
        ::SystemLanguage language = SystemLanguageFromName(name);
        // Unknown is accepted only when it was asked for by name; any other name that leads to it
        // is a misspelt setting.
        if (language == ::SystemLanguage::Unknown && Lower(name) != "unknown")
            Settings::ThrowMalformed("app.language", "a language's English name such as \"German\"");
        return language;
    }
    // POSIX order: LC_ALL overrides LC_MESSAGES, which overrides LANG.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return SystemLanguageFromLocale(value);
    // Reached only when all three variables are unset or empty. The first one with a value
    // decides, even if its locale maps to Unknown.
    return ::SystemLanguage::English;
}

std::string Application::DeviceModel() {
    if (Settings::Has("app.deviceModel")) return Settings::GetString("app.deviceModel");
    // Read once per process and kept through Reset. The setting is tested before this, so a
    // simulated model is never stored here.
    static const std::string model = [] {
        std::string name = FirstLine("/sys/devices/virtual/dmi/id/product_name");
        return name.empty() ? std::string("PC") : name;
    }();
    return model;
}

std::string Application::OperatingSystem() {
    if (Settings::Has("app.operatingSystem")) return Settings::GetString("app.operatingSystem");
    utsname info{};
    // On success the parts are joined with spaces, giving for example "Linux 6.1.0 x86_64".
    if (uname(&info) != 0) return "Linux";
    return std::string(info.sysname) + " " + info.release + " " + info.machine;
}

std::string Application::DeviceUniqueIdentifier() {
    // An empty setting counts as unset here, unlike "app.deviceModel", where being present is
    // enough.
    if (std::string id = Settings::GetString("app.deviceId"); !id.empty()) return id;
    State& s = Current();
    const std::string folder = Prefs::DataFolder();
    // The folder alone is the key of the cache, and an empty id is never taken as cached.
    if (s.deviceId.empty() || s.deviceIdFolder != folder) {
        s.deviceId = DeviceIdFile::Load(folder, MachineId(), Identifier());
        s.deviceIdFolder = folder;
    }
    return s.deviceId;
}

// A fixed value wins over the provider, which is asked anew on each call; with neither, a local
// network is reported.
NetworkReachability Application::InternetReachability() {
    State& s = Current();
    if (s.reachability) return *s.reachability;
    if (s.reachabilityProvider) return s.reachabilityProvider();
    return NetworkReachability::ReachableViaLocalAreaNetwork;
}

void Application::SetInternetReachability(NetworkReachability reachability) {
    Current().reachability = reachability;
}

void Application::ClearInternetReachability() { Current().reachability.reset(); }

// An empty function removes the provider.
void Application::SetReachabilityProvider(std::function<NetworkReachability()> provider) {
    Current().reachabilityProvider = std::move(provider);
}

// The result tells whether the address was accepted, not whether it opened: a failed launch is
// only logged and still returns true.
bool Application::OpenURL(std::string_view url) {
    if (!IsHttpsUrl(url)) {
        Log::Warning("OpenURL refused \"" + std::string(url) + "\": only https:// addresses are opened");
        return false;
    }
    std::string address(url);
    // Recorded before the launch, so addresses the system failed to open are listed too, but
    // refused ones are not.
    Current().openedUrls.push_back(address);
    if (std::string program = Settings::GetString("app.openUrlCommand"); !program.empty())
        RunUrlCommand(program, address);
    else if (SDL_OpenURL(address.c_str()) != 0)
        Log::Warning("OpenURL: the system could not open " + address + ": " + SDL_GetError());
    return true;
}

// Refers to the live list: a later OpenURL may move its elements and Reset empties it, so copy
// what must be kept.
const std::vector<std::string>& Application::OpenedUrls() { return Current().openedUrls; }

// The flag is set first, so a handler that asks IsQuitRequested sees true. Without a handler the
// flag is the only effect, and a second call runs the handler again.
void Application::Quit() {
    State& s = Current();
    s.quitRequested = true;
    if (s.quitHandler) s.quitHandler();
}

bool Application::IsQuitRequested() { return Current().quitRequested; }

void Application::SetQuitHandler(std::function<void()> handler) {
    Current().quitHandler = std::move(handler);
}

int Application::TargetFrameRate() { return Current().targetFrameRate; }

void Application::SetTargetFrameRate(int framesPerSecond) {
    Current().targetFrameRate = framesPerSecond <= 0 ? -1 : framesPerSecond;
}

// Also drops the quit handler and the reachability provider, so both must be set again afterwards.
void Application::Reset() { Current() = State{}; }
