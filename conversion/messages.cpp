/*
 * Builds the French sentences that report how a conversion ended and why a source was not accepted
 * as Skymap. ConversionMessage picks a main sentence by result, then appends the system's reason
 * and the notes on files left on disk where they apply. NotSkymapMessage wraps the clause that
 * SourceLayoutDescription picks for a layout. Nothing here keeps state or prints: each text
 * depends on the arguments and on what the called helpers return.
 */
#include "messages.h"

namespace velorin {

namespace {

// Starts with a line break, so it can be appended straight after a finished sentence.
constexpr const char* kPreviousFileUnchanged = "\nLe fichier velorin.bin précédent est inchangé.";

// ": reason" for a message, nothing when the system gave none.
std::string Reason(SystemErrorCode code) {
  const std::string text = SystemErrorText(code);
  return text.empty() ? std::string() : " : " + text;
}

// Empty without a previous file, so the message never vouches for a file that did not exist.
std::string PreviousFileNote(const ConversionReport& report) {
  return report.previousFileExisted ? kPreviousFileUnchanged : "";
}

// An empty leftoverPath means there is nothing to report. The reason comes from leftoverError, the
// failed deletion, and not from report.error, which explains the run's own failure.
std::string LeftoverNote(const ConversionReport& report) {
  if (report.leftoverPath.empty()) return std::string();
  return "\nLe fichier temporaire " + report.leftoverPath + " n'a pas pu être supprimé" +
         Reason(report.leftoverError) + ".";
}

}  // namespace

std::string OpenFailedMessage(const std::string& path) { return "Erreur de l'ouverture du fichier " + path; }

std::string ReadFailedMessage(const std::string& path) { return "Erreur de lecture du fichier " + path; }

std::string ConversionMessage(ConversionResult result, const std::string& sourcePath,
                              const std::string& destinationFolder,
                              const ConversionReport& report) {
  const std::string destination = DestinationFilePath(destinationFolder);
  // Each note is empty or brings its own line break, so the cases append them unconditionally.
  // With both present, the previous file's note comes first.
  const std::string notes = PreviousFileNote(report) + LeftoverNote(report);
  switch (result) {
    case ConversionResult::Completed:
      return std::string();
    // The only failure told without a reason or notes: report is not used here.
    case ConversionResult::SourceOpenFailed:
      return OpenFailedMessage(sourcePath);
    case ConversionResult::SourceReadFailed:
      return ReadFailedMessage(sourcePath) + Reason(report.error) + notes;
    case ConversionResult::DestinationCreateFailed:
      return "Impossible de créer le fichier " + destination + Reason(report.error) + notes;
    case ConversionResult::DestinationWriteFailed:
      return "Erreur d'écriture du fichier " + destination + Reason(report.error) + notes;
    case ConversionResult::Interrupted:
      return "Conversion interrompue : le fichier " + destination + " n'a pas été écrit." + notes;
    case ConversionResult::FolderFlushFailed:
      // velorin.bin has been replaced: nothing is unchanged.
      return "Le fichier " + destination +
             " a été écrit, mais le système n'a pas confirmé son enregistrement sur le disque" +
             Reason(report.error);
    case ConversionResult::Declined:
      return "Conversion de " + sourcePath + " abandonnée." + notes;
  }
  // Reached when no case matches; the caller then gets the same empty text as for Completed.
  return std::string();
}

// Returns string literals, so the pointer stays valid and must not be freed. Each clause starts in
// lower case and has no full stop, because NotSkymapMessage puts it after a colon and closes the
// sentence.
const char* SourceLayoutDescription(SourceLayout layout) noexcept {
  switch (layout) {
    case SourceLayout::Skymap:
      return "il est au format Skymap";
    case SourceLayout::Empty:
      return "il est vide (aucune ligne de comète)";
    case SourceLayout::Binary:
      return "il contient des données binaires, pas du texte";
    case SourceLayout::Html:
      return "il ressemble à une page web (la page d'erreur d'un serveur, sans doute)";
    case SourceLayout::OneLineOrbits:
      return "il ressemble à la liste des comètes dans la disposition sur une ligne du fichier "
             "d'orbites principal (CometEls.txt, Soft00Cmt.txt)";
    case SourceLayout::TwoLineOrbits:
      return "il ressemble à la liste des comètes sur deux lignes, un nom puis une ligne "
             "d'éléments « E C » (Soft10Cmt.txt)";
    case SourceLayout::XEphem:
      return "il ressemble à la liste des comètes au format XEphem (champs séparés par des "
             "virgules)";
    case SourceLayout::SkymapWithBinary:
      return "il contient des lignes Skymap, mais aussi des octets nuls ou de contrôle (des données "
             "binaires, un téléchargement abîmé sans doute)";
    case SourceLayout::SkymapWithHtml:
      return "il contient des lignes Skymap, mais aussi une page web (la page d'erreur d'un serveur, "
             "sans doute)";
    case SourceLayout::SkymapWithBlankLines:
      return "il contient des lignes Skymap, mais aussi trop de lignes vides, dont chacune deviendrait "
             "un enregistrement sans comète";
    case SourceLayout::PartlySkymap:
      return "seule une partie de ses lignes a la disposition Skymap";
    case SourceLayout::Unknown:
      return "il ne ressemble à aucune liste de comètes connue";
  }
  // A value that matches no case reads like Unknown, so the result is never null.
  return "il ne ressemble à aucune liste de comètes connue";
}

// The layout is not checked: Skymap would give a sentence that contradicts itself.
std::string NotSkymapMessage(const std::string& sourcePath, SourceLayout layout) {
  return "Le fichier " + sourcePath + " n'est pas au format Skymap : " +
         SourceLayoutDescription(layout) + ".";
}

}  // namespace velorin
