#pragma once

// The conversion's sentences, in French, each written here once: what the
// user is told of a file that cannot be read, of the outcome of a run and of
// a source that is not a Skymap file. The wizard and velorin-convert show
// them as they stand.

#include <string>

#include "conversion_run.h"
#include "skymap_check.h"

namespace velorin {

// "Erreur de l'ouverture du fichier <path>": a file that cannot be opened
// (the design's words, for the source of a conversion and every other file).
std::string OpenFailedMessage(const std::string& path);

// "Erreur de lecture du fichier <path>": a read that failed part-way.
std::string ReadFailedMessage(const std::string& path);

// The text that tells the user the outcome of a run; empty for Completed
// (the caller shows its own completion text). Names the path concerned and,
// from `report`, the system's reason, or what stood in the way of the
// replacement in the user's terms (a velorin.bin read-only, protected or
// held open, with the programs that hold it), and how to write under a
// Program Files folder; says that the previous velorin.bin is unchanged
// only when there was one.
std::string ConversionMessage(ConversionResult result, const std::string& sourcePath,
                              const std::string& destinationFolder,
                              const ConversionReport& report = ConversionReport());

// After a conversion into a folder under Program Files: that Windows keeps
// the older copy `copyPath` of the new `recordFilePath` in the user's
// VirtualStore and shows it in its place to the programs it virtualises,
// and what to do. Both paths are named.
std::string VirtualStoreNote(const std::string& recordFilePath, const std::string& copyPath);

// What a file of `layout` looks like, as a clause that follows a colon: "il
// ressemble à une page web (...)", "il est vide (...)". Static text; for
// Skymap, "il est au format Skymap".
const char* SourceLayoutDescription(SourceLayout layout) noexcept;

// "Le fichier <path> n'est pas au format Skymap : <description>." for a
// layout other than Skymap. The callers add what follows from it.
std::string NotSkymapMessage(const std::string& sourcePath, SourceLayout layout);

}  // namespace velorin
