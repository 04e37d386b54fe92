// What the user is told of a conversion and of a source that is not a
// Skymap file: the path, the system's reason, and only what is true.

#include "messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

namespace velorin {
namespace {

#ifdef _WIN32
// Only SystemErrorText turns this code into words, and the expected messages get theirs from the
// same call, so the tests hold whatever language the system words its errors in.
constexpr SystemErrorCode kDiskFull = 112;  // ERROR_DISK_FULL
#else
constexpr SystemErrorCode kDiskFull = ENOSPC;
#endif

// The whole message is compared, so a sentence too many fails as surely as a missing one. The
// expected texts are put together from optional parts, each carrying its own separator.
TEST(ConversionMessage, NamesThePathTheReasonAndOnlyWhatIsTrue) {
  const std::string source = "C:\\Données\\Soft01Cmt.txt";
  const std::string folder = "D:\\Orbilune\\bases";
  const std::string destination = DestinationFilePath(folder);
  // The separator belongs to the reason: a report whose error is 0 must end without " : " as well
  // as without the text.
  const std::string reason = " : " + SystemErrorText(kDiskFull);
  // Expected only when a previous file existed and the conversion failed before replacing it; the
  // leading line feed puts it on a line of its own.
  const std::string unchanged = "\nLe fichier velorin.bin précédent est inchangé.";
  // One error code fills both r.error and r.leftoverError, so the case with a leftover file
  // expects the same reason twice: once after the destination, once after the temporary file. With
  // the default empty leftover path no temporary file is mentioned.
  const auto report = [](bool previous, SystemErrorCode error, std::string leftover = std::string()) {
    ConversionReport r;
    r.previousFileExisted = previous;
    r.error = error;
    r.leftoverPath = std::move(leftover);
    r.leftoverError = error;
    return r;
  };
  struct Case {
    ConversionResult result;
    ConversionReport report;
    std::string expected;
  };
  const Case cases[] = {
      {ConversionResult::Completed, report(true, 0), ""},
      // The design's words, as they stand, whatever else is known.
      {ConversionResult::SourceOpenFailed, report(true, kDiskFull), "Erreur de l'ouverture du fichier " + source},
      {ConversionResult::SourceReadFailed, report(true, kDiskFull),
       "Erreur de lecture du fichier " + source + reason + unchanged},
      {ConversionResult::DestinationCreateFailed, report(false, kDiskFull),
       "Impossible de créer le fichier " + destination + reason},
      {ConversionResult::DestinationWriteFailed, report(true, kDiskFull),
       "Erreur d'écriture du fichier " + destination + reason + unchanged},
      {ConversionResult::DestinationWriteFailed, report(false, 0), "Erreur d'écriture du fichier " + destination},
      {ConversionResult::Interrupted, report(true, 0),
       "Conversion interrompue : le fichier " + destination + " n'a pas été écrit." + unchanged},
      {ConversionResult::Interrupted, report(false, 0),
       "Conversion interrompue : le fichier " + destination + " n'a pas été écrit."},
      // velorin.bin has been replaced: nothing is unchanged.
      {ConversionResult::FolderFlushFailed, report(true, kDiskFull),
       "Le fichier " + destination +
           " a été écrit, mais le système n'a pas confirmé son enregistrement sur le disque" + reason},
      {ConversionResult::DestinationWriteFailed, report(true, kDiskFull, "D:\\Orbilune\\bases\\velo0ab.tmp"),
       "Erreur d'écriture du fichier " + destination + reason + unchanged +
           "\nLe fichier temporaire D:\\Orbilune\\bases\\velo0ab.tmp n'a pas pu être supprimé" + reason + "."},
  };
  for (const Case& c : cases) {
    // The report is passed explicitly here; the Windows check below leaves it out and relies on
    // the default argument.
    EXPECT_EQ(ConversionMessage(c.result, source, folder, c.report), c.expected)
        << static_cast<int>(c.result);
  }
#ifdef _WIN32
  // The program's texts are Windows-1252: "é" is one byte.
  EXPECT_NE(ConversionMessage(ConversionResult::DestinationCreateFailed, source, folder).find("cr\xE9" "er"),
            std::string::npos);
#endif
}

// What stood in the way of the replacement, in the user's terms and in
// place of the system's reason; and under a Program Files folder, what is
// happening and what to do.
TEST(ConversionMessage, TellsWhatStoodInTheWayAndWhatToDo) {
  const std::string source = "C:\\Comet\\Soft01Cmt.txt";
  const std::string folder = "C:\\Program Files (x86)\\Orbilune";
  // Ends in the separator because the write failures below go on with the obstacle itself, where
  // the system's reason would otherwise stand.
  const std::string failed = "Erreur d'écriture du fichier " + DestinationFilePath(folder) + " : ";
  const std::string unchanged = "\nLe fichier velorin.bin précédent est inchangé.";
  // Every report has a previous file and the disk-full error. A message that fell back on the
  // system's reason although the obstacle is known would therefore differ from the expected text.
  const auto report = [](ReplacementObstacle::Kind kind, std::string holders, std::string programFiles) {
    ConversionReport r;
    r.previousFileExisted = true;
    r.error = kDiskFull;  // never shown in place of what is known
    r.obstacle.kind = kind;
    // The names appear in parentheses after "un autre programme"; when the string is empty the
    // parentheses must go too, as the second HeldOpen case checks.
    r.obstacle.holders = std::move(holders);
    // The advice hangs on this field and not on the destination's path: the first three cases
    // write under Program Files (x86) as well, but leave the field empty and expect no advice.
    r.programFilesFolder = std::move(programFiles);
    return r;
  };
  // Names the folder given in the report, not the deeper destination folder, and comes before the
  // sentence on the unchanged file.
  const std::string advice =
      "\nCe dossier se trouve sous C:\\Program Files (x86), où Windows ne laisse écrire que les "
      "administrateurs. Pour y écrire velorin.bin, lancez le programme en tant qu'administrateur "
      "(clic droit sur le programme, « Exécuter en tant qu'administrateur »).";
  struct Case {
    ConversionResult result;
    ConversionReport report;
    std::string expected;
  };
  // The last case has no known obstacle: the system's reason comes back, and the advice is still
  // given, since it depends on the folder alone.
  const Case cases[] = {
      {ConversionResult::DestinationWriteFailed, report(ReplacementObstacle::Kind::ReadOnly, "", ""),
       failed + "le fichier est en lecture seule ; décochez « Lecture seule » dans ses propriétés, "
                "puis recommencez" + unchanged},
      {ConversionResult::DestinationWriteFailed, report(ReplacementObstacle::Kind::HeldOpen, "Orbilune", ""),
       failed + "le fichier est ouvert par un autre programme (Orbilune) ; fermez-le, puis recommencez" +
           unchanged},
      {ConversionResult::DestinationWriteFailed, report(ReplacementObstacle::Kind::HeldOpen, "", ""),
       failed + "le fichier est ouvert par un autre programme ; fermez-le, puis recommencez" + unchanged},
      {ConversionResult::DestinationWriteFailed,
       report(ReplacementObstacle::Kind::Protected, "", "C:\\Program Files (x86)"),
       failed + "le dossier ne permet pas de remplacer ce fichier (ses droits, ou une protection contre "
                "les modifications comme l'accès contrôlé aux dossiers de la Sécurité Windows, "
                "l'interdisent)" + advice + unchanged},
      {ConversionResult::DestinationCreateFailed,
       report(ReplacementObstacle::Kind::None, "", "C:\\Program Files (x86)"),
       "Impossible de créer le fichier " + DestinationFilePath(folder) + " : " + SystemErrorText(kDiskFull) +
           advice + unchanged},
  };
  for (const Case& c : cases) {
    // The obstacle's number labels a failure because the result is nearly always the same here;
    // the two HeldOpen cases share a number and are told apart by their texts.
    EXPECT_EQ(ConversionMessage(c.result, source, folder, c.report), c.expected)
        << static_cast<int>(c.report.obstacle.kind);
  }
  // The arguments are the destination, then its copy, while the text names the copy first and the
  // destination later; exchanging them would tell the user to delete the wrong file.
  EXPECT_EQ(VirtualStoreNote("C:\\Program Files (x86)\\Orbilune\\velorin.bin",
                             "C:\\Users\\Anne\\AppData\\Local\\VirtualStore\\Program Files (x86)\\Orbilune\\velorin.bin"),
            "Attention : Windows garde aussi une copie plus ancienne de ce fichier, "
            "C:\\Users\\Anne\\AppData\\Local\\VirtualStore\\Program Files (x86)\\Orbilune\\velorin.bin. "
            "Les anciens programmes 32 bits (Orbilune peut-être) la lisent à la place de "
            "C:\\Program Files (x86)\\Orbilune\\velorin.bin ; supprimez cette copie pour qu'ils lisent "
            "le nouveau fichier.");
}

TEST(SkymapCheck, MessagesNameTheFileAndWhatItLooksLike) {
  // The path must come through byte for byte, its accented letters being single bytes. The literal
  // is split after \xE9 because a hexadecimal escape takes in all the hexadecimal digits that
  // follow, and the "c" of "chargements" is one.
  EXPECT_EQ(NotSkymapMessage("C:\\T\xE9l\xE9" "chargements\\Soft01Cmt.txt", SourceLayout::Html),
            "Le fichier C:\\T\xE9l\xE9" "chargements\\Soft01Cmt.txt n'est pas au format Skymap : " +
                std::string(SourceLayoutDescription(SourceLayout::Html)) + ".");
  // Only the file name is looked for in these two descriptions, so the rest of their wording can
  // change without touching the test.
  EXPECT_NE(std::string(SourceLayoutDescription(SourceLayout::TwoLineOrbits)).find("Soft10Cmt.txt"),
            std::string::npos);
  EXPECT_NE(std::string(SourceLayoutDescription(SourceLayout::OneLineOrbits)).find("Soft00Cmt.txt"),
            std::string::npos);
}

}  // namespace
}  // namespace velorin
