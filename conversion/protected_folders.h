#pragma once

// Where Windows keeps a standard user from writing: under the Program Files
// folders. Writing velorin.bin there fails with "access denied" for the
// program (it has a manifest, so Windows gives it no file virtualisation),
// and a 32-bit program without one that reads that folder (Orbilune, it
// may be) is shown instead its own older copy from the user's VirtualStore
// folder, if one is there. The program tells the user of both.
//
// The portable part compares paths (and is tested with folders given to it);
// the Windows part asks the system where its folders are.

#include <string>
#include <vector>

#include "system_error.h"

namespace velorin {

// The folders of one system: the Program Files folders and the user's
// VirtualStore folder, UTF-8, absolute, without a final separator.
struct ProtectedFolders {
  std::vector<std::string> programFiles;
  std::string virtualStore;  // empty when unknown
};

// On Windows the known folders FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86
// and FOLDERID_ProgramFilesX64 (those the system has) and the VirtualStore
// folder in FOLDERID_LocalAppData; elsewhere none. Throws nothing but
// std::bad_alloc.
ProtectedFolders SystemProtectedFolders();

// `path` made absolute as the system resolves it (Windows: GetFullPathNameW,
// against the current folder and drive) into `full`; false, with the
// system's reason, when it cannot be resolved. Natively `full` is `path`.
// Throws nothing but std::bad_alloc.
bool ResolveFullPath(const std::string& path, std::string& full, SystemErrorCode& error);

// ResolveFullPath's result, or `path` as given when it cannot be resolved.
// Throws nothing but std::bad_alloc.
std::string AbsolutePath(const std::string& path);

// The Program Files folder of `folders` that the absolute `path` lies in
// (is, or is below), as listed there; empty when none. Levels are compared
// whole (C:\Program Files (x86) is not below C:\Program Files), the ASCII
// letters without regard to case, as Windows compares names. Throws nothing
// but std::bad_alloc.
std::string ProgramFilesFolderOf(const std::string& path, const ProtectedFolders& folders);

// Where Windows keeps its VirtualStore copy of the file at the absolute
// `path`, for the programs it virtualises: the VirtualStore folder, then the
// path without its drive ("C:\Program Files (x86)\Orbilune\velorin.bin" has
// it as "...\VirtualStore\Program Files (x86)\Orbilune\velorin.bin"). Empty
// when `path` lies under no Program Files folder, has no drive letter, or no
// VirtualStore folder is known. Throws nothing but std::bad_alloc.
std::string VirtualStoreCopyOf(const std::string& path, const ProtectedFolders& folders);

// The VirtualStore copy of the file at `path` (resolved as the system
// resolves it) when the system has one: what Windows shows in its place to
// the programs it virtualises. Empty when there is none, and natively.
// Throws nothing but std::bad_alloc.
std::string ExistingVirtualStoreCopy(const std::string& path);

}  // namespace velorin
