#pragma once
// The designer's file and path services: temporary files that go when the designer ends, full
// and long path names, one-level folders, whole-file text, the shell's file operations, opening a
// URL or document, and the command line. Several forward to the utility server.
//
// The Linux path rules live here and nowhere else: a bare file name holds no "/", an absolute
// path starts with "/", and where the designer once took a drive's root it takes the user's home
// folder.
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/window.h"

namespace modFileSystem {

// ---- Linux path rules ----

// True for a non-empty path that does not start with "/".
bool IsRelativePath(const std::string& path);
// True for a non-empty name without any "/": a file in no particular folder.
bool IsBareName(const std::string& path);
// The user's home folder with its final "/", which stands where a drive's root stood.
std::string DriveRoot();
// The folder of the running program, with its final "/".
std::string ProgramFolder();
// The folder offered for new applications when none is set: DriveRoot() + "Fieldgate Apps".
std::string DefaultApplicationFolder();

// ---- Temporary files ----

// The designer's temporary folder, with its final "/": a folder of this process's below the
// system's, open to the user alone, made on first use and removed by DeleteTempFiles.
std::string GetTempFolder();
// Creates a new empty file, exclusively and readable by the user alone, named prefix + a random
// part + "." + extension (".TMP" without one), in folder or, when folder is empty, in
// GetTempFolder(). The file is listed for DeleteTempFiles. When it cannot be made: with an
// extension raises RaisedError (the system's error number), without one returns "".
std::string GetTempFile(const std::string& prefix, const std::string& extension, const std::string& folder);
void AddTempFile(const std::string& path);
// Tests choose the random parts of the names GetTempFile tries; an empty source restores them.
void SetTempNameSource(std::function<std::string()> source);
// Deletes every listed file, passing over those already gone, and empties the list.
void DeleteTempFiles();

// ---- Paths and folders ----

// The absolute form of the path, "." and ".." resolved; "" for "". Raises RaisedError (the
// system's error number) when the current folder cannot be had.
std::string GetFullPath(const std::string& path);
std::string GetLongPath(const std::string& path);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates that one folder; false when it exists or its parent is missing.
bool CreateFolder(const std::string& path);
// True when the folder holds no file (sub-folders are not looked at).
bool IsFolderEmpty(const std::string& path);
bool GetFileText(const std::string& path, std::string& text);
bool SaveFileText(const std::string& path, const std::string& text);
// Copies a file's bytes over the target (made with the source's permissions when new), reading
// to the end: a file another program rewrites meanwhile is copied as it then reads, not refused.
void CopyFileContents(const std::string& source, const std::string& target, std::error_code& failed);

// ---- The shell's file operations: 0 done, 2 cancelled, 1 failed ----

int32_t CopyFiles(platform::WindowHandle owner, const std::string& source, const std::string& target,
                  const std::string& progressTitle, int16_t flags);
int32_t FileRename(platform::WindowHandle owner, const std::string& source, const std::string& target,
                   const std::string& progressTitle, int16_t flags);
void DeleteFiles(platform::WindowHandle owner, const std::string& files, const std::string& progressTitle,
                 int16_t flags);
void AppendNulls(std::string& text);

// ---- Opening and the command line ----

// Opens the URL with the desktop, after the prefix that scheme chooses: 0 none, 1 "file://",
// 2 "http://", 3 "ftp://", 4 "telnet://", 5 "mailto://". Raises RaisedError 0x80040000 when
// nothing takes it.
void OpenURL(const std::string& url, int32_t scheme);

// The arguments the program was started with, without its own name; their count.
int32_t GetCommandLineArgs(std::vector<std::string>& arguments);

}  // namespace modFileSystem
