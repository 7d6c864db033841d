#pragma once
// Steps of Main that other files of the main module carry out. They belong
// to Main's own body: they have no trace frame of their own, and an error in
// them is reported for modMain.Main.
#include <string>

namespace modMain::startup {

// Chooses the options file (portable beside the program, else per user in
// the application-data folder, made on the first run) and reads it.
void LoadProgramOptions();

// The message a second start shows: text 2 of the language the options name,
// read without changing the options or the texts (the running instance owns
// them); a plain English sentence when no language file can give it.
std::string SecondInstanceMessage();

}  // namespace modMain::startup
