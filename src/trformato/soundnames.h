// The slot names shown in the slot list, read from the side file "SFX_TR4.txt".
#pragma once

#include <string>
#include <vector>

inline constexpr int SoundNamesHighest = 500;  // SoundNames holds entries 0 to 500
inline constexpr const char* SoundNamesFile = "SFX_TR4.txt";

// Reads the names file found beside the program (or, for an installed program, in
// ../share/quenvar/ beside it) into names[0..highestIndex]: line i gives the name of slot
// i from its 6th character on, at most 100 characters; a line "/FIN" ends the list. Names
// are 8-bit text, kept byte for byte. Entries the file does not reach keep their value.
// Raises EInOutError ("File not found", ...) when the file cannot be read.
void LoadSoundNames(std::vector<std::string>& names, int highestIndex,
                    const std::string& programPath);

// Where LoadSoundNames looks for the file, in order.
std::vector<std::string> SoundNamesCandidates(const std::string& programPath);

// The folder part of a file name, up to and including its last "\", "/" or ":".
std::string ExtractFilePath(const std::string& name);
