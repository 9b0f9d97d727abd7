// Application facts: platform, version, bundle id, language, device identity, reachability,
// opening URLs and quitting. Most read the "app.*" settings, so tests can simulate a device.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class RuntimePlatform { LinuxPlayer, Android, IPhonePlayer, WindowsPlayer, OSXPlayer };

enum class SystemLanguage {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Hindi,
    Unknown,
};

// The English name of the language, as it appears in the enum ("ChineseSimplified").
std::string_view SystemLanguageName(SystemLanguage language);
// The language for an English name (any letter case); Unknown for a name that is not one.
SystemLanguage SystemLanguageFromName(std::string_view name);
// The language of a POSIX locale such as "de_DE.UTF-8"; "C", "POSIX" and "" are English.
SystemLanguage SystemLanguageFromLocale(std::string_view locale);

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Application {
public:
    // LinuxPlayer unless the setting "app.platform" names another: linux, android, ios,
    // windows, osx (any letter case).
    static RuntimePlatform Platform();
    static bool IsMobilePlatform();
    static std::string Version();     // "app.version", default "1.0"
    static std::string Identifier();  // "app.bundleId", default "com.kestro.ragdollblast"
    // "app.language" (an English name) when set, else from LC_ALL, LC_MESSAGES or LANG.
    static ::SystemLanguage SystemLanguage();
    // "app.deviceModel", else the DMI product name, else "PC".
    static std::string DeviceModel();
    // "app.operatingSystem", else the kernel's name, release and machine ("Linux 6.1.0 x86_64").
    static std::string OperatingSystem();
    // "app.deviceId", else the installation's id kept in the data folder (DeviceIdFile): made
    // once, from a keyed hash of the machine id (so the raw id never leaves the machine) or at
    // random where the machine has none ("app.machineId" simulates one; empty, none). Never empty.
    static std::string DeviceUniqueIdentifier();

    // The override when one is set, else the provider's answer, else ReachableViaLocalAreaNetwork.
    static NetworkReachability InternetReachability();
    static void SetInternetReachability(NetworkReachability reachability);
    static void ClearInternetReachability();
    static void SetReachabilityProvider(std::function<NetworkReachability()> provider);

    // Opens an https:// address; anything else is refused with a warning. Accepted addresses are
    // recorded and handed to the program "app.openUrlCommand" names, as its one argument (no
    // shell), or, without that setting, to the system's URL opener (SDL). Returns whether the
    // address was accepted.
    static bool OpenURL(std::string_view url);
    static const std::vector<std::string>& OpenedUrls();

    // Marks the quit as requested and calls the quit handler the engine installed, if any.
    static void Quit();
    static bool IsQuitRequested();
    static void SetQuitHandler(std::function<void()> handler);

    // Frames per second the loop aims for; -1 lets the platform choose.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);

    // Clears overrides, hooks, recorded URLs, the quit request, the frame rate and the device id
    // read from the data folder.
    static void Reset();
};
