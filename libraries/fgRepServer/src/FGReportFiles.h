#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// The published report files of the web temporary folder and the report files a request may name.

// A fresh name "fgReport" + 32 random hex digits + ".pdf": nobody can guess another user's
// report. Throws CCOLogicException when the system's random source fails.
std::string nextReportFileName(const std::string& folder);

// Deletes the folder's "fgReport*.pdf" files older than retention at now, except keptName (in
// any letter case). A younger file may still be on its way to another user's browser. Failures
// to delete are ignored.
void deleteOldReportFiles(const std::string& folder, const std::string& keptName, std::chrono::minutes retention,
                          std::filesystem::file_time_type now);

// True when path, with links and "." or ".." resolved, lies below one of folders.
bool isInsideFolders(const std::string& path, const std::vector<std::string>& folders);

// Appends text to the file, each lone line feed written as CR LF, no line end added. False when
// the file cannot be opened or written.
bool appendToLog(const std::string& path, const std::string& text);

// Whether the published file is there and holds something.
bool isPublished(const std::string& path);

// Removes what a failed run may have left in the folder: the file name itself and the
// product's temporary files beside it ("name.*"). Failures are ignored.
void removeUnpublished(const std::string& folder, const std::string& fileName);
