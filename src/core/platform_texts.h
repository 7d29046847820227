// User texts that name the platform. One table, so that no text on Linux speaks of Windows.
#pragma once

namespace zuvan::platform_texts {

// The first step of the start-up timing: from process creation to the program's own code.
inline constexpr const char* kSystemStartsProgram = "The system starts the program";
// The system's own sound output, as opposed to one the user chose.
inline constexpr const char* kSystemDefault = "system default";
// A file could not be shown in its folder; the system's reason follows.
inline constexpr const char* kFileManagerNotOpened = "The file manager couldn't be opened: ";
// The default-applications settings could not be opened.
inline constexpr const char* kSettingsNotOpened = "The system settings couldn't be opened.";
// The machine the program runs on, inside a sentence and at its start.
inline constexpr const char* kThisComputer = "this computer";
inline constexpr const char* kThisComputerAtStart = "This computer";

}  // namespace zuvan::platform_texts
