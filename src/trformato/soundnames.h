// The slot names shown in the slot list, read from a side file: "SFX_TR4.txt", or the
// file of the open level's layout ("SFX_TR1.txt" ...) when there is one.
#pragma once

#include <string>
#include <vector>

inline constexpr int SoundNamesHighest = 500;  // SoundNames holds entries 0 to 500
// The names file of TR4, which every layout falls back to.
inline constexpr const char* SoundNamesFile = "SFX_TR4.txt";

// Reads the names file `file` found beside the program (or, for an installed program, in
// ../share/quenvar/ beside it) into names[0..highestIndex]; when `file` is in neither
// place, SFX_TR4.txt is read from the same places instead. Line i gives the name of slot
// i from its 6th character on, at most 100 characters; a line "/FIN" ends the list. Names
// are 8-bit text, kept byte for byte. Entries the file does not reach keep their value.
// Raises EInOutError ("File not found", ...) when no file can be read.
void LoadSoundNames(std::vector<std::string>& names, int highestIndex,
                    const std::string& programPath, const std::string& file = SoundNamesFile);

// Where LoadSoundNames looks for a names file, in order.
std::vector<std::string> SoundNamesCandidates(const std::string& programPath,
                                              const std::string& file = SoundNamesFile);
// The file LoadSoundNames reads for `file`: the first candidate that exists, of `file`
// and then of SFX_TR4.txt; the first candidate of SFX_TR4.txt when none exists.
std::string FindSoundNamesFile(const std::string& programPath,
                               const std::string& file = SoundNamesFile);

// The folder part of a file name, up to and including its last "\", "/" or ":".
std::string ExtractFilePath(const std::string& name);
