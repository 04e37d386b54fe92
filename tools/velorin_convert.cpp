// velorin-convert: the wizard's conversion from the command line, for people
// who script their updates, plus views that help check the source and the
// result: whether a file is a Skymap file, the comet names the wizard's
// preview lists, a velorin.bin as a table or as CSV, and what changed between
// two velorin.bin files.
//
// The program never calls setlocale, so every number it prints uses the C
// locale's full stop whatever the user's settings. Every text it writes goes
// through console_output.h (right letters on a Windows console, names made
// harmless on a terminal).

#include <cstdint>
#include <string>
#include <string_view>

#include "comet_record.h"
#include "console_output.h"
#include "csv_export.h"
#include "element_file.h"
#include "explorer_start.h"
#include "interruption.h"
#include "record_diff.h"
#include "record_file.h"
#include "record_table.h"
#include "skymap_check.h"
#include "update_checks.h"

#ifndef VELORIN_VERSION
#error "VELORIN_VERSION must be defined by the build"
#endif

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// --diff answers as diff(1) does: 0 same, 1 different, 2 trouble.
constexpr int kExitDifferent = 1;
constexpr int kExitTrouble = 2;

constexpr const char* kProgramName = "velorin-convert";

// Errors go to stderr, one line each; stderr is unbuffered, so nothing is
// lost if the program ends right after.
void ReportError(std::string_view message) noexcept {
  std::string line(message);
  line += '\n';
  velorin::WriteStandardError(line);
}

// Whatever went to stdout must have reached it (a full disk behind a
// redirection, a closed pipe): a script must not take a cut table for a
// whole one.
int FinishStdout(int exitCode) noexcept {
  if (!velorin::FinishStandardOutput()) {
    ReportError(velorin::kStandardOutputWriteError);
    return kExitFailure;
  }
  return exitCode;
}

#ifdef _WIN32
constexpr const char* kInterruptedExitText =
    "Une conversion interrompue (Ctrl-C, fermeture de la fenêtre) laisse\n"
    "velorin.bin tel qu'il était et se termine avec le code 1.\n";
#else
constexpr const char* kInterruptedExitText =
    "Une conversion interrompue (Ctrl-C, SIGTERM, SIGHUP) laisse velorin.bin tel\n"
    "qu'il était et se termine avec le code 128 + le numéro du signal (130 pour\n"
    "Ctrl-C).\n";
#endif

int ShowHelp() noexcept {
  velorin::WriteStandardOutput(velorin::FormatText(
      "Utilisation :\n"
      "  %s [--force] SOURCE DOSSIER\n"
      "      Convertit le fichier d'éléments cométaires SOURCE (format Skymap,\n"
      "      une comète par ligne) en DOSSIER%cvelorin.bin : un enregistrement de\n"
      "      129 octets par ligne lue. Un velorin.bin existant n'est remplacé\n"
      "      qu'une fois le nouveau fichier entièrement écrit ; le nombre de\n"
      "      comètes nouvelles, supprimées, modifiées et inchangées par rapport\n"
      "      à lui est alors affiché. Un SOURCE qui n'est pas au format Skymap\n"
      "      (une autre disposition de la liste des comètes, une page web, un\n"
      "      fichier vide ou binaire) est refusé et rien n'est écrit ; --force,\n"
      "      placé avant SOURCE, le convertit quand même.\n"
      "  %s --check SOURCE\n"
      "      Dit si SOURCE est au format Skymap, combien il compte de comètes et\n"
      "      quelles sont ses premières lignes hors format, avec leur numéro.\n"
      "      Code de sortie : 0 pour un fichier Skymap, 1 sinon.\n"
      "  %s --names SOURCE\n"
      "      Affiche les noms de comètes de SOURCE, un par ligne lue, tels que\n"
      "      l'assistant les présente.\n"
      "  %s --dump FICHIER\n"
      "      Affiche un fichier velorin.bin sous forme de tableau : numéro, nom,\n"
      "      jour julien du périhélie et sa date, q ou a, e et les valeurs des\n"
      "      colonnes 88, 97, 106, 115 et 121. Les dates suivent le calendrier\n"
      "      grégorien à partir du 15 octobre 1582 et le calendrier julien avant ;\n"
      "      les années sont astronomiques (0 = 1 av. J.-C.).\n"
      "  %s --dump --csv FICHIER\n"
      "      Les mêmes valeurs en CSV (RFC 4180 : virgules, fins de ligne CR LF,\n"
      "      une ligne d'en-tête), le nom en UTF-8 et la date en ISO 8601. Chaque\n"
      "      nombre est écrit sous la forme la plus courte qui relue redonne\n"
      "      exactement le même double ; les infinis s'écrivent inf et -inf, et\n"
      "      toute valeur non numérique (NaN) s'écrit nan.\n"
      "  %s --diff ANCIEN NOUVEAU\n"
      "      Compare deux fichiers velorin.bin, comète par comète (appariées par\n"
      "      leur nom) : une ligne par comète nouvelle, supprimée ou modifiée,\n"
      "      avec les champs modifiés et leurs deux valeurs. Code de sortie comme\n"
      "      diff : 0 sans différence, 1 s'il y en a, 2 en cas de problème.\n"
      "  %s --help       Affiche cette aide.\n"
      "  %s --version    Affiche la version.\n"
      "\n"
      "Un SOURCE qui commence par un tiret se donne après \"--\" :\n"
      "  %s [--force] -- SOURCE DOSSIER\n"
      "\n"
      "Code de sortie : 0 en cas de succès, 1 en cas d'échec, 2 si la commande\n"
      "est mal formée.\n%s",
      kProgramName, velorin::kPathSeparator, kProgramName, kProgramName, kProgramName,
      kProgramName, kProgramName, kProgramName, kProgramName, kProgramName,
      kInterruptedExitText));
  return FinishStdout(kExitSuccess);
}

int ShowVersion() noexcept {
  velorin::WriteStandardOutput(velorin::FormatText("%s %s\n", kProgramName, VELORIN_VERSION));
  return FinishStdout(kExitSuccess);
}

int UsageError(const char* problem, std::string_view detail = {}) noexcept {
  std::string message = velorin::FormatText("%s : %s", kProgramName, problem);
  if (!detail.empty()) {
    message += " « ";
    message += detail;
    message += " »";
  }
  message += velorin::FormatText(".\nEssayez « %s --help » pour plus d'informations.\n", kProgramName);
  velorin::WriteStandardError(message);
  return kExitUsage;
}

// After the count: what the new records changed, when they replaced a
// velorin.bin that could be read.
void ReportComparison(velorin::RecordFileStatus previous, const velorin::RecordComparison& comparison,
                      const std::string& problem) noexcept {
  if (previous == velorin::RecordFileStatus::Readable) {
    velorin::WriteStandardOutput(velorin::ComparisonSummary(comparison.Counts()) + "\n");
  } else if (previous != velorin::RecordFileStatus::Absent) {
    velorin::FinishStandardOutput();
    ReportError("Pas de comparaison avec le fichier précédent : " + problem);
  }
}

int Convert(const std::string& sourcePath, const std::string& destinationFolder, bool force) noexcept {
  // An empty folder would put velorin.bin at the root of the file system
  // (of the current drive on Windows): surely not what was meant.
  if (destinationFolder.empty()) return UsageError("le DOSSIER de destination est vide");
  const std::string recordFilePath = velorin::DestinationFilePath(destinationFolder);
  // The records that the new ones replace are read first; the new ones are
  // looked at as the conversion writes them, whatever stands at velorin.bin
  // afterwards.
  velorin::RecordComparison comparison;
  std::string comparisonProblem;
  const velorin::RecordFileStatus previous = comparison.LoadPrevious(recordFilePath, comparisonProblem);
  velorin::SkymapRecogniser recogniser;
  velorin::UpdateChecks checks(force ? nullptr : &recogniser,
                               previous == velorin::RecordFileStatus::Readable ? &comparison : nullptr);
  const bool watched = !force || previous == velorin::RecordFileStatus::Readable;
  // Without the handlers an interruption only ends the run sooner; the
  // conversion still never leaves a half-written velorin.bin.
  velorin::StopOnInterruption();
  velorin::ConversionReport report;
  const velorin::ConversionResult result =
      velorin::ConvertElementFile(sourcePath, destinationFolder, &report,
                                  &velorin::InterruptionRequested(), watched ? &checks : nullptr);
  if (result == velorin::ConversionResult::Declined) {
    ReportError(velorin::RefusalMessage(sourcePath, recogniser.Layout(), recordFilePath,
                                        report.previousFileExisted));
    return kExitFailure;
  }
  if (result != velorin::ConversionResult::Completed) {
    ReportError(velorin::ConversionMessage(result, sourcePath, destinationFolder, report));
    return result == velorin::ConversionResult::Interrupted ? velorin::InterruptedExitStatus()
                                                            : kExitFailure;
  }
  // The count of this run's records: another run may have replaced
  // velorin.bin since.
  velorin::WriteStandardOutput(velorin::Counted(report.recordsWritten, "enregistrement écrit",
                                                "enregistrements écrits") +
                               " dans " + recordFilePath + "\n");
  ReportComparison(previous, comparison, comparisonProblem);
  return FinishStdout(kExitSuccess);
}

// The verdict on a source, without converting it.
int CheckSource(const std::string& sourcePath) noexcept {
  velorin::SkymapRecogniser recogniser;
  switch (velorin::CheckElementFile(sourcePath, recogniser)) {
    case velorin::ReadOutcome::Completed:
      break;
    case velorin::ReadOutcome::OpenFailed:
      ReportError("Erreur de l'ouverture du fichier " + sourcePath);
      return kExitFailure;
    case velorin::ReadOutcome::ReadFailed:
      ReportError("Erreur de lecture du fichier " + sourcePath);
      return kExitFailure;
  }
  velorin::WriteStandardOutput(velorin::CheckReport(sourcePath, recogniser));
  return FinishStdout(recogniser.IsSkymapFile() ? kExitSuccess : kExitFailure);
}

int CompareRecordFiles(const std::string& previousPath, const std::string& newPath) noexcept {
  std::string problem;
  const velorin::DiffOutcome outcome = velorin::DiffRecordFiles(
      previousPath, newPath, velorin::NameFormForStandardOutput(), velorin::WriteStandardOutput,
      problem);
  if (outcome == velorin::DiffOutcome::Trouble) {
    velorin::FinishStandardOutput();
    ReportError(problem);
    return kExitTrouble;
  }
  if (FinishStdout(kExitSuccess) != kExitSuccess) return kExitTrouble;
  return outcome == velorin::DiffOutcome::Differences ? kExitDifferent : kExitSuccess;
}

int DumpRecordFileAsCsv(const std::string& path) noexcept {
  std::string problem;
  const velorin::CsvOutcome outcome = velorin::WriteRecordFileAsCsv(
      path, velorin::NameFormForStandardOutput(), velorin::WriteStandardOutputUtf8, problem);
  if (outcome == velorin::CsvOutcome::Written) return FinishStdout(kExitSuccess);
  // The rows before the problem are out; the exit code says they are not all.
  if (outcome == velorin::CsvOutcome::FileProblem) FinishStdout(kExitFailure);
  ReportError(problem);
  return kExitFailure;
}

// One name per line: the same reader and the same column as the wizard's
// preview, so the lines match the records. The bytes stand as in the file,
// except on a terminal, which must not be steered by a name.
int ListNames(const std::string& sourcePath) noexcept {
  const velorin::NameForm form = velorin::NameFormForStandardOutput();
  std::string text;
  const velorin::ReadOutcome outcome =
      velorin::ForEachElementLine(sourcePath, [form, &text](std::string_view line) noexcept {
        text.clear();
        velorin::AppendName(text, velorin::CometName(line), form);
        text += '\n';
        velorin::WriteStandardOutput(text);
      });
  switch (outcome) {
    case velorin::ReadOutcome::Completed:
      return FinishStdout(kExitSuccess);
    case velorin::ReadOutcome::OpenFailed:
      ReportError("Erreur de l'ouverture du fichier " + sourcePath);
      return kExitFailure;
    case velorin::ReadOutcome::ReadFailed:
      break;
  }
  // The names before the error are out already; the exit code says the
  // list is incomplete.
  FinishStdout(kExitFailure);
  ReportError("Erreur de lecture du fichier " + sourcePath);
  return kExitFailure;
}

// The table of the records of the file at `path`, read one by one as they
// come: a pipe's too, whose end is known only when it comes.
int DumpRecordFile(const std::string& path) noexcept {
  velorin::RecordFileReader reader(path);
  // A regular file is checked before the first row: a table of a file that
  // is not a record file would look plausible and mean nothing.
  if (reader.Status() != velorin::RecordFileStatus::Readable) {
    ReportError(reader.ProblemMessage(path));
    return kExitFailure;
  }
  const velorin::NameForm form = velorin::NameFormForStandardOutput();
  std::string text;
  velorin::AppendRecordTableHeading(text);
  if (!velorin::WriteStandardOutput(text)) return FinishStdout(kExitFailure);
  velorin::CometRecordBytes bytes{};
  for (std::uint64_t index = 0; reader.Next(bytes); ++index) {
    text.clear();
    velorin::AppendRecordTableRow(text, static_cast<std::size_t>(index),
                                  velorin::DecodeCometRecord(bytes), form);
    if (!velorin::WriteStandardOutput(text)) return FinishStdout(kExitFailure);
  }
  if (reader.Status() != velorin::RecordFileStatus::Readable) {
    // The rows shown are those of the complete records read; the exit code
    // and the message say that the table is not the file's.
    FinishStdout(kExitFailure);
    ReportError(reader.ProblemMessage(path));
    return kExitFailure;
  }
  return FinishStdout(kExitSuccess);
}

bool IsOption(std::string_view argument) noexcept {
  return argument.size() > 1 && argument[0] == '-';
}

// The operands of a conversion: SOURCE DOSSIER, or -- SOURCE DOSSIER.
int ConvertOperands(int count, char** operands, bool force) noexcept {
  const char* wanted = "la conversion attend deux arguments : SOURCE et DOSSIER";
  if (count >= 1 && std::string_view(operands[0]) == "--") {
    return count == 3 ? Convert(operands[1], operands[2], force) : UsageError(wanted);
  }
  if (count >= 1 && IsOption(operands[0])) return UsageError("option inconnue", operands[0]);
  return count == 2 ? Convert(operands[0], operands[1], force) : UsageError(wanted);
}

}  // namespace

int main(int argc, char** argv) {
  // Output past the file-size limit is then a write failure with its
  // message; if the system refuses, such a write still ends the program.
  velorin::FailWritesPastTheFileSizeLimit();
  if (argc < 2 && velorin::AloneOnAVisibleConsole()) return velorin::WaitForAKeyAfter(ShowHelp());
  if (argc < 2) return UsageError("arguments manquants");
  const std::string_view first = argv[1];
  const int operands = argc - 2;
  if (first == "--help" || first == "-h") {
    return operands == 0 ? ShowHelp() : UsageError("--help s'emploie seul");
  }
  if (first == "--version") {
    return operands == 0 ? ShowVersion() : UsageError("--version s'emploie seul");
  }
  if (first == "--names") {
    return operands == 1 ? ListNames(argv[2])
                         : UsageError("--names attend un seul argument : le fichier source");
  }
  if (first == "--dump" && operands >= 1 && std::string_view(argv[2]) == "--csv") {
    return operands == 2
               ? DumpRecordFileAsCsv(argv[3])
               : UsageError("--dump --csv attend un seul argument : le fichier velorin.bin");
  }
  if (first == "--dump") {
    return operands == 1 ? DumpRecordFile(argv[2])
                         : UsageError("--dump attend un seul argument : le fichier velorin.bin");
  }
  if (first == "--check") {
    return operands == 1 ? CheckSource(argv[2])
                         : UsageError("--check attend un seul argument : le fichier source");
  }
  if (first == "--diff") {
    return operands == 2
               ? CompareRecordFiles(argv[2], argv[3])
               : UsageError("--diff attend deux arguments : l'ancien et le nouveau velorin.bin");
  }
  if (first == "--force") return ConvertOperands(operands, argv + 2, true);
  return ConvertOperands(argc - 1, argv + 1, false);
}
