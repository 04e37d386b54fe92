// velorin-convert: the wizard's conversion from the command line, for people
// who script their updates, plus views that help check the source and the
// result: whether a file is a Skymap file, the comet names the wizard's
// preview lists, a velorin.bin as a table or as CSV, and what changed between
// two velorin.bin files.
//
// One table of commands (kCommands) drives the dispatch, the count of
// operands, the usage messages and --help; every command ends in an Outcome,
// which ExitStatus alone turns into the exit status.
//
// The program never calls setlocale, so every number it prints uses the C
// locale's full stop whatever the user's settings. Every text it writes goes
// through console_output.h (right letters on a Windows console, names made
// harmless on a terminal).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "comet_record.h"
#include "console_output.h"
#include "conversion_run.h"
#include "csv_export.h"
#include "explorer_start.h"
#include "interruption.h"
#include "messages.h"
#include "name_text.h"
#include "record_diff.h"
#include "record_file.h"
#include "record_table.h"
#include "record_view.h"
#include "skymap_check.h"
#include "system_error.h"
#include "text_format.h"
#include "update_checks.h"

#ifndef VELORIN_VERSION
#error "VELORIN_VERSION must be defined by the build"
#endif

namespace {

using Operands = std::vector<std::string>;

constexpr const char* kProgramName = "velorin-convert";

// What a command ended with.
enum class Outcome {
  kSuccess,
  kFailure,      // a file that cannot be read or written, an output that failed, a source refused or
                 // (--check) not a Skymap file
  kUsageError,   // a malformed command line: nothing was done
  kDifferent,    // --diff: the files differ
  kInterrupted,  // a conversion stopped by the user; velorin.bin untouched
  // The conversion replaced velorin.bin, but standard output failed (a full
  // disk, a closed pipe) and lost its report: velorin.bin is new, as after
  // a success, and standard error says so.
  kReplacedUnreported,
};

struct Command {
  const char* words;     // what the command line starts with ("--dump --csv"); "" for the conversion
  const char* label;     // the command in messages
  const char* operands;  // the operands as the usage line names them; null: none
  std::size_t operandCount;
  const char* operandsMeaning;  // what the operands are, for the message of a wrong count
  // The operands may follow "--", and an option before them is unknown (the
  // conversion, whose SOURCE may begin with a dash).
  bool takesSeparator;
  // --diff answers as diff(1) does: 0 same, 1 different, 2 trouble.
  bool answersAsDiff;
  // Its paragraph of --help (of one line: on the usage line); null: not
  // listed, as a second name of a command that is.
  const char* help;
  Outcome (*run)(const Operands& operands);
};

// The one place that decides the numbers.
int ExitStatus(Outcome outcome, const Command& command) noexcept {
  switch (outcome) {
    case Outcome::kSuccess:
    case Outcome::kReplacedUnreported:
      return 0;
    case Outcome::kFailure:
      return command.answersAsDiff ? 2 : 1;
    case Outcome::kUsageError:
      return 2;
    case Outcome::kDifferent:
      return 1;
    case Outcome::kInterrupted: {
      // 128 + the signal's number (130 for Ctrl-C), as shells expect;
      // Windows's console events are no signals.
      const int signal = velorin::InterruptionSignal();
      return signal != 0 ? 128 + signal : 1;
    }
  }
  return 1;
}

void WriteErrorLine(std::string_view message, velorin::Utf8Pieces pieces = {}) noexcept {
  std::string line(message);
  line += '\n';
  velorin::WriteStandardError(line, pieces);
}

// Whatever went to stdout must have reached it (a full disk behind a
// redirection, a closed pipe): a script must not take a cut table for a
// whole one. The first time it has not, standard error says so.
bool StandardOutputComplete() noexcept {
  static bool s_reported = false;
  if (velorin::FinishStandardOutput()) return true;
  if (!s_reported) WriteErrorLine(velorin::kStandardOutputWriteError);
  s_reported = true;
  return false;
}

// Errors go to stderr, one line each, after what went to stdout before;
// stderr is unbuffered, so nothing is lost if the program ends right after.
// `pieces`: the paths, reasons and names the message holds (console_output.h).
void ReportError(std::string_view message, velorin::Utf8Pieces pieces = {}) noexcept {
  StandardOutputComplete();
  WriteErrorLine(message, pieces);
}

// A path given on the command line as the messages show it, on standard
// error or standard output: on a terminal its control bytes are shown as a
// name's are, so that a path cannot steer the terminal either.
std::string OnStandardError(const std::string& path) {
  return velorin::ShownPath(path, velorin::NameFormForStandardError());
}

std::string OnStandardOutput(const std::string& path) {
  return velorin::ShownPath(path, velorin::NameFormForStandardOutput());
}

// `message`, made elsewhere with `path` in it, with the path as standard
// error shows it.
std::string WithPathShown(std::string message, const std::string& path) {
  const std::string shown = OnStandardError(path);
  if (path.empty() || shown == path) return message;
  for (std::size_t at = message.find(path); at != std::string::npos; at = message.find(path, at + shown.size())) {
    message.replace(at, path.size(), shown);
  }
  return message;
}

// `detail`: the argument concerned, as given.
Outcome UsageError(std::string_view problem, std::string_view detail = {}) noexcept {
  std::string message = velorin::FormatText("%s : ", kProgramName);
  message += problem;
  if (!detail.empty()) {
    message += " « ";
    message += detail;
    message += " »";
  }
  message += velorin::FormatText(".\nEssayez « %s --help » pour plus d'informations.\n", kProgramName);
  velorin::WriteStandardError(message, {detail});
  return Outcome::kUsageError;
}

// Standard output as the views of records/ write to it: the program's
// texts, or the CSV's UTF-8 bytes.
class StandardOutputText final : public velorin::TextOutput {
 public:
  enum class Encoding { ProgramText, Utf8 };
  explicit StandardOutputText(Encoding encoding) noexcept : m_encoding(encoding) {}

  bool Write(std::string_view text) noexcept override {
    return m_encoding == Encoding::Utf8 ? velorin::WriteStandardOutputUtf8(text)
                                        : velorin::WriteStandardOutput(text);
  }

 private:
  Encoding m_encoding;
};

// The one way the commands that read a velorin.bin show it: read record by
// record as it comes (a pipe's records too, whose end is known only when it
// comes), the view's text to standard output, a problem to standard error.
// The rows shown before a problem are those of the whole records read; the
// message and the outcome say that they are not the file's.
Outcome ShowRecords(const std::string& path, velorin::RecordView& view, StandardOutputText::Encoding encoding) {
  StandardOutputText output(encoding);
  std::string problem;
  switch (velorin::ShowRecordFile(path, view, output, problem)) {
    case velorin::ViewOutcome::Shown:
      return Outcome::kSuccess;
    case velorin::ViewOutcome::FileProblem:
      ReportError(WithPathShown(problem, path), {OnStandardError(path)});
      return Outcome::kFailure;
    case velorin::ViewOutcome::OutputFailed:
      StandardOutputComplete();
      return Outcome::kFailure;
  }
  return Outcome::kFailure;
}

// ---------------------------------------------------------------------------
// The commands.

// After the count: what the new records changed, when they replaced a
// velorin.bin (at `recordFilePath`) that could be read to the end of the
// comparison; else why there is no comparison, whether the file could not
// be opened (`problem`) or failed on the way.
void ReportComparison(velorin::RecordFileStatus previous, const velorin::RecordComparison& comparison,
                      const std::string& problem, const std::string& recordFilePath) noexcept {
  if (previous == velorin::RecordFileStatus::Readable && !comparison.Failed()) {
    velorin::WriteStandardOutput(velorin::ComparisonSummary(comparison.Counts()) + "\n");
  } else if (previous != velorin::RecordFileStatus::Absent) {
    ReportError(WithPathShown("Pas de comparaison avec le fichier précédent : " +
                                  (comparison.Failed() ? comparison.Problem() : problem),
                              recordFilePath),
                {OnStandardError(recordFilePath)});
  }
}

// A failed conversion, in the words the wizard uses too.
void ReportConversionFailure(velorin::ConversionResult result, const std::string& sourcePath,
                             const std::string& destinationFolder,
                             const velorin::ConversionReport& report) noexcept {
  const std::string reason = velorin::SystemErrorText(report.error);
  const std::string leftoverReason = velorin::SystemErrorText(report.leftoverError);
  velorin::ConversionReport shownReport = report;
  shownReport.leftoverPath = OnStandardError(report.leftoverPath);
  const std::string shownSource = OnStandardError(sourcePath);
  const std::string shownFolder = OnStandardError(destinationFolder);
  ReportError(velorin::ConversionMessage(result, shownSource, shownFolder, shownReport),
              {shownSource, shownFolder, shownReport.leftoverPath, reason, leftoverReason,
               report.obstacle.holders, report.programFilesFolder});
}

Outcome Convert(const std::string& sourcePath, const std::string& givenFolder, bool force) noexcept {
  // An empty folder would put velorin.bin at the root of the file system
  // (of the current drive on Windows): surely not what was meant.
  if (givenFolder.empty()) return UsageError("le DOSSIER de destination est vide");
  std::string destinationFolder;
  velorin::SystemErrorCode resolveError = 0;
  if (!velorin::ResolveDestinationFolder(givenFolder, destinationFolder, resolveError)) {
    const std::string reason = velorin::SystemErrorText(resolveError);
    const std::string shownFolder = OnStandardError(givenFolder);
    ReportError("Dossier de destination " + shownFolder + " introuvable : " + reason, {shownFolder, reason});
    return Outcome::kFailure;
  }
  const std::string recordFilePath = velorin::DestinationFilePath(destinationFolder);
  // The file that the new records replace is opened first (never waiting on
  // a named pipe there); the new records are paired with its records as the
  // conversion writes them, whatever stands at velorin.bin afterwards.
  velorin::RecordComparison comparison;
  std::string comparisonProblem;
  const velorin::RecordFileStatus previous = comparison.OpenPrevious(destinationFolder, comparisonProblem);
  velorin::SkymapRecogniser recogniser;
  velorin::UpdateChecks checks(force ? nullptr : &recogniser,
                               previous == velorin::RecordFileStatus::Readable ? &comparison : nullptr);
  const bool watched = !force || previous == velorin::RecordFileStatus::Readable;
  // An interruption since the program started (its handlers came first)
  // stops the run before it replaces anything.
  // Once velorin.bin is replaced, a reader of standard output that has gone
  // must not end the program before it has said so (nor with a status that
  // a script would take for a failure). Should the system refuse, a closed
  // pipe ends the program as it always did.
  velorin::FailWritesToAClosedPipe();
  velorin::ConversionReport report;
  const velorin::ConversionResult result =
      velorin::ConvertElementFile(sourcePath, destinationFolder, &report,
                                  &velorin::InterruptionRequested(), watched ? &checks : nullptr);
  const std::string shownSource = OnStandardError(sourcePath);
  if (result == velorin::ConversionResult::Declined) {
    const std::string shownRecordFile = OnStandardError(recordFilePath);
    ReportError(velorin::RefusalMessage(shownSource, recogniser.Layout(), shownRecordFile,
                                        report.previousFileExisted),
                {shownSource, shownRecordFile});
    return Outcome::kFailure;
  }
  if (result != velorin::ConversionResult::Completed) {
    ReportConversionFailure(result, sourcePath, destinationFolder, report);
    return result == velorin::ConversionResult::Interrupted ? Outcome::kInterrupted : Outcome::kFailure;
  }
  // The count of this run's records: another run may have replaced
  // velorin.bin since.
  const std::string written =
      velorin::Counted(report.recordsWritten, "enregistrement écrit", "enregistrements écrits");
  const std::string shownOnOutput = OnStandardOutput(recordFilePath);
  velorin::WriteStandardOutput(written + " dans " + shownOnOutput + "\n", {shownOnOutput});
  ReportComparison(previous, comparison, comparisonProblem, recordFilePath);
  if (!report.virtualStoreCopy.empty()) {
    const std::string shownRecordFile = OnStandardError(recordFilePath);
    const std::string shownCopy = OnStandardError(report.virtualStoreCopy);
    ReportError(velorin::VirtualStoreNote(shownRecordFile, shownCopy), {shownRecordFile, shownCopy});
  }
  if (StandardOutputComplete()) return Outcome::kSuccess;
  const std::string shownRecordFile = OnStandardError(recordFilePath);
  WriteErrorLine("Le fichier " + shownRecordFile + " a bien été remplacé (" + written + ").", {shownRecordFile});
  return Outcome::kReplacedUnreported;
}

Outcome ConvertUnlessNotSkymap(const Operands& operands) { return Convert(operands[0], operands[1], false); }

Outcome ConvertForced(const Operands& operands) { return Convert(operands[0], operands[1], true); }

// The verdict on a source, without converting it.
Outcome CheckSource(const Operands& operands) {
  const std::string& sourcePath = operands[0];
  velorin::SkymapRecogniser recogniser;
  switch (velorin::CheckElementFile(sourcePath, recogniser)) {
    case velorin::ReadOutcome::Completed:
      break;
    case velorin::ReadOutcome::OpenFailed:
      ReportError(velorin::OpenFailedMessage(OnStandardError(sourcePath)), {OnStandardError(sourcePath)});
      return Outcome::kFailure;
    case velorin::ReadOutcome::ReadFailed:
      ReportError(velorin::ReadFailedMessage(OnStandardError(sourcePath)), {OnStandardError(sourcePath)});
      return Outcome::kFailure;
  }
  velorin::WriteStandardOutput(velorin::CheckReport(OnStandardOutput(sourcePath), recogniser),
                               {OnStandardOutput(sourcePath)});
  return recogniser.IsSkymapFile() ? Outcome::kSuccess : Outcome::kFailure;
}

// One name per line: the same reader and the same column as the wizard's
// preview, so the lines match the records. The bytes stand as in the file,
// except on a terminal, which must not be steered by a name.
Outcome ListNames(const Operands& operands) {
  const std::string& sourcePath = operands[0];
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
      return Outcome::kSuccess;
    case velorin::ReadOutcome::OpenFailed:
      ReportError(velorin::OpenFailedMessage(OnStandardError(sourcePath)), {OnStandardError(sourcePath)});
      return Outcome::kFailure;
    case velorin::ReadOutcome::ReadFailed:
      break;
  }
  // The names before the error are out already; the outcome says that the
  // list is incomplete.
  ReportError(velorin::ReadFailedMessage(OnStandardError(sourcePath)), {OnStandardError(sourcePath)});
  return Outcome::kFailure;
}

Outcome DumpRecordFile(const Operands& operands) {
  velorin::RecordTableView table(velorin::NameFormForStandardOutput());
  return ShowRecords(operands[0], table, StandardOutputText::Encoding::ProgramText);
}

Outcome DumpRecordFileAsCsv(const Operands& operands) {
  velorin::CsvView csv(velorin::NameFormForStandardOutput());
  return ShowRecords(operands[0], csv, StandardOutputText::Encoding::Utf8);
}

Outcome CompareRecordFiles(const Operands& operands) {
  // The previous file is read again as the new one comes (a pipe is read
  // whole first); the new one is shown as it comes.
  velorin::RecordComparison comparison;
  std::string problem;
  if (comparison.OpenPreviousFile(operands[0], problem) != velorin::RecordFileStatus::Readable) {
    ReportError(WithPathShown(problem, operands[0]), {OnStandardError(operands[0])});
    return Outcome::kFailure;
  }
  velorin::DiffView diff(comparison, velorin::NameFormForStandardOutput());
  const Outcome shown = ShowRecords(operands[1], diff, StandardOutputText::Encoding::ProgramText);
  if (comparison.Failed()) {
    ReportError(WithPathShown(comparison.Problem(), operands[0]), {OnStandardError(operands[0])});
    return Outcome::kFailure;
  }
  if (shown != Outcome::kSuccess) return shown;
  return diff.FoundDifferences() ? Outcome::kDifferent : Outcome::kSuccess;
}

Outcome ShowHelp(const Operands&);

Outcome ShowVersion(const Operands&) {
  velorin::WriteStandardOutput(velorin::FormatText("%s %s\n", kProgramName, VELORIN_VERSION));
  return Outcome::kSuccess;
}

constexpr const char* kConversionOperands = "SOURCE et DOSSIER";
constexpr const char* kSourceOperand = "le fichier source";
constexpr const char* kRecordFileOperand = "le fichier velorin.bin";

// In the order of --help. Each entry: words, label, operands, their count
// and meaning, takes "--", answers as diff, help, run.
const Command kCommands[] = {
    {"", "la conversion", "[--force] SOURCE DOSSIER", 2, kConversionOperands, true, false,
     "      Convertit le fichier d'éléments cométaires SOURCE (format Skymap,\n"
     "      une comète par ligne) en DOSSIER" VELORIN_PATH_SEPARATOR "velorin.bin : un enregistrement de\n"
     "      129 octets par ligne lue. Un velorin.bin existant n'est remplacé\n"
     "      qu'une fois le nouveau fichier entièrement écrit ; le nombre de\n"
     "      comètes nouvelles, supprimées, modifiées et inchangées par rapport\n"
     "      à lui est alors affiché. Un SOURCE qui n'est pas au format Skymap\n"
     "      (une autre disposition de la liste des comètes, une page web, un\n"
     "      fichier vide ou binaire) est refusé et rien n'est écrit ; --force,\n"
     "      placé avant SOURCE, le convertit quand même.\n",
     ConvertUnlessNotSkymap},
    {"--force", "la conversion", "SOURCE DOSSIER", 2, kConversionOperands, true, false, nullptr, ConvertForced},
    {"--check", "--check", "SOURCE", 1, kSourceOperand, false, false,
     "      Dit si SOURCE est au format Skymap, combien il compte de comètes et\n"
     "      quelles sont ses premières lignes hors format, avec leur numéro.\n"
     "      Code de sortie : 0 pour un fichier Skymap, 1 sinon.\n",
     CheckSource},
    {"--names", "--names", "SOURCE", 1, kSourceOperand, false, false,
     "      Affiche les noms de comètes de SOURCE, un par ligne lue, tels que\n"
     "      l'assistant les présente.\n",
     ListNames},
    {"--dump", "--dump", "FICHIER", 1, kRecordFileOperand, false, false,
     "      Affiche un fichier velorin.bin sous forme de tableau : numéro, nom,\n"
     "      jour julien du périhélie et sa date, q ou a, e, puis les nombres des\n"
     "      colonnes 88 à 125 de la source : argument du périhélie, longitude du\n"
     "      nœud ascendant, inclinaison, magnitude absolue et paramètre de pente.\n"
     "      Les dates suivent le calendrier grégorien à partir du 15 octobre 1582\n"
     "      et le calendrier julien avant ; les années sont astronomiques\n"
     "      (0 = 1 av. J.-C.).\n",
     DumpRecordFile},
    {"--dump --csv", "--dump --csv", "FICHIER", 1, kRecordFileOperand, false, false,
     "      Les mêmes valeurs en CSV (RFC 4180 : virgules, fins de ligne CR LF,\n"
     "      une ligne d'en-tête), le nom en UTF-8 et la date en ISO 8601. Chaque\n"
     "      nombre est écrit sous la forme la plus courte qui relue redonne\n"
     "      exactement le même double ; les infinis s'écrivent inf et -inf, et\n"
     "      toute valeur non numérique (NaN) s'écrit nan.\n",
     DumpRecordFileAsCsv},
    {"--diff", "--diff", "ANCIEN NOUVEAU", 2, "l'ancien et le nouveau velorin.bin", false, true,
     "      Compare deux fichiers velorin.bin, comète par comète (appariées par\n"
     "      leur nom) : une ligne par comète nouvelle, supprimée ou modifiée,\n"
     "      avec les champs modifiés et leurs deux valeurs. Code de sortie comme\n"
     "      diff : 0 sans différence, 1 s'il y en a, 2 en cas de problème.\n",
     CompareRecordFiles},
    {"--help", "--help", nullptr, 0, nullptr, false, false, "Affiche cette aide.", ShowHelp},
    {"-h", "--help", nullptr, 0, nullptr, false, false, nullptr, ShowHelp},
    {"--version", "--version", nullptr, 0, nullptr, false, false, "Affiche la version.", ShowVersion},
};

const Command& TheConversion() noexcept { return kCommands[0]; }

#ifdef _WIN32
constexpr const char* kInterruptedExitText =
    "Une conversion interrompue (Ctrl-C, fermeture de la fenêtre) laisse\n"
    "velorin.bin tel qu'il était et se termine avec le code 1, comme toute\n"
    "commande interrompue.\n"
    "\n"
    "Un DOSSIER réduit à une lettre de lecteur (Z:) désigne le dossier courant\n"
    "de ce lecteur. Sur une console, les chemins s'affichent tels quels ;\n"
    "redirigés vers un fichier ou un tube, les messages sont en Windows-1252,\n"
    "et une lettre d'un chemin que ce jeu de caractères n'a pas y devient « ? ».\n";
#else
constexpr const char* kInterruptedExitText =
    "Une conversion interrompue (Ctrl-C, SIGTERM, SIGHUP) laisse velorin.bin tel\n"
    "qu'il était et se termine avec le code 128 + le numéro du signal (130 pour\n"
    "Ctrl-C).\n";
#endif

// The usage line of a command, after the program's name.
std::string UsageOf(const Command& command) {
  std::string usage = command.words;
  if (command.operands != nullptr) {
    if (!usage.empty()) usage += ' ';
    usage += command.operands;
  }
  return usage;
}

Outcome ShowHelp(const Operands&) {
  // A help of one line stands on the usage line, in this column.
  constexpr std::size_t kShortHelpColumn = 13;
  std::string help = "Utilisation :\n";
  for (const Command& command : kCommands) {
    if (command.help == nullptr) continue;
    const std::string_view paragraph = command.help;
    help += velorin::FormatText("  %s ", kProgramName);
    if (paragraph.find('\n') == std::string_view::npos) {
      velorin::AppendPadded(help, UsageOf(command), kShortHelpColumn, velorin::Alignment::Left);
      help += paragraph;
      help += '\n';
    } else {
      help += UsageOf(command);
      help += '\n';
      help += paragraph;
    }
  }
  help += velorin::FormatText(
      "\nUn SOURCE qui commence par un tiret se donne après \"--\" :\n"
      "  %s [--force] -- SOURCE DOSSIER\n"
      "\n"
      "Code de sortie : 0 en cas de succès, 1 en cas d'échec, 2 si la commande\n"
      "est mal formée. Une conversion qui a remplacé velorin.bin se termine avec\n"
      "le code 0, même si la sortie standard ne peut plus être écrite (disque\n"
      "plein, tube fermé) : l'erreur dit alors que velorin.bin a été remplacé.\n%s",
      kProgramName, kInterruptedExitText);
  velorin::WriteStandardOutput(help);
  return Outcome::kSuccess;
}

// Whether `arguments` begin with `words` (a command's words, a blank between
// two); `wordCount` tells how many words those are.
bool StartsWith(const std::vector<std::string_view>& arguments, std::string_view words,
                std::size_t& wordCount) noexcept {
  wordCount = 0;
  while (!words.empty()) {
    const std::size_t blank = words.find(' ');
    const std::string_view word = words.substr(0, blank);
    if (wordCount >= arguments.size() || arguments[wordCount] != word) return false;
    ++wordCount;
    words = blank == std::string_view::npos ? std::string_view() : words.substr(blank + 1);
  }
  return true;
}

// The command whose words begin the command line, the longest if several
// do ("--dump --csv" before "--dump"); the conversion, which has no word,
// when none does.
const Command& CommandOf(const std::vector<std::string_view>& arguments, std::size_t& wordCount) noexcept {
  const Command* found = &TheConversion();
  wordCount = 0;
  for (const Command& command : kCommands) {
    std::size_t words = 0;
    if (StartsWith(arguments, command.words, words) && words > wordCount) {
      found = &command;
      wordCount = words;
    }
  }
  return *found;
}

bool IsOption(std::string_view argument) noexcept { return argument.size() > 1 && argument[0] == '-'; }

std::string WrongCountMessage(const Command& command) {
  std::string message = command.label;
  if (command.operandCount == 0) return message + " s'emploie seul";
  message += command.operandCount == 1 ? " attend un seul argument : " : " attend deux arguments : ";
  return message + command.operandsMeaning;
}

Outcome Run(const Command& command, Operands operands) {
  if (command.takesSeparator && !operands.empty()) {
    if (operands[0] == "--") {
      operands.erase(operands.begin());
    } else if (IsOption(operands[0])) {
      return UsageError("option inconnue", operands[0]);
    }
  }
  if (operands.size() != command.operandCount) return UsageError(WrongCountMessage(command));
  const Outcome outcome = command.run(operands);
  // Also after a failure, whose output (a --check report, the rows before a
  // problem) must be out, or said not to be.
  const bool complete = StandardOutputComplete();
  const bool answered = outcome == Outcome::kSuccess || outcome == Outcome::kDifferent;
  return answered && !complete ? Outcome::kFailure : outcome;
}

}  // namespace

namespace {

int RunCommandLine(const std::vector<std::string>& given) {
  if (given.empty() && velorin::AloneOnAVisibleConsole()) {
    // Opened from Explorer, on a console window of its own that closes when
    // the program ends: the help, read before a key closes it.
    velorin::EndAtOnceOnInterruption();
    const std::vector<std::string_view> helpArguments{"--help"};
    std::size_t helpWords = 0;
    const Command& help = CommandOf(helpArguments, helpWords);
    return velorin::WaitForAKeyAfter(ExitStatus(Run(help, Operands()), help));
  }
  if (given.empty()) {
    velorin::EndAtOnceOnInterruption();
    return ExitStatus(UsageError("arguments manquants"), TheConversion());
  }
  const std::vector<std::string_view> arguments(given.begin(), given.end());
  std::size_t wordCount = 0;
  const Command& command = CommandOf(arguments, wordCount);
  // Only the conversion has a file to remove; every other command ends at
  // once when interrupted.
  if (command.run != ConvertUnlessNotSkymap && command.run != ConvertForced) {
    velorin::EndAtOnceOnInterruption();
  }
  const Operands operands(arguments.begin() + static_cast<std::ptrdiff_t>(wordCount), arguments.end());
  return ExitStatus(Run(command, operands), command);
}

}  // namespace

#ifdef _WIN32
// The arguments as the system holds them, in UTF-16: every path Windows
// allows, whatever the ANSI code page, which main's arguments would be cut
// down to.
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  // First of all: an interruption from now on is the program's to handle
  // and counts (see interruption.h).
  velorin::StopOnInterruption();
  // Output past the file-size limit is then a write failure with its
  // message; if the system refuses, such a write still ends the program.
  velorin::FailWritesPastTheFileSizeLimit();
#ifdef _WIN32
  std::vector<std::string> arguments;
  int unreadable = 0;
  if (!velorin::Utf8Arguments(argc, argv, arguments, unreadable)) {
    velorin::EndAtOnceOnInterruption();
    return ExitStatus(UsageError("l'argument " + std::to_string(unreadable) +
                                 " contient un caractère Unicode isolé, que le système ne peut pas lire"),
                      TheConversion());
  }
#else
  const std::vector<std::string> arguments(argv + 1, argv + argc);
#endif
  return RunCommandLine(arguments);
}
