// velorin-convert: the wizard's conversion from the command line, for people
// who script their updates, plus two views that help check the result: the
// comet names the wizard's preview lists, and a velorin.bin as a table.
//
// The program never calls setlocale, so every number it prints uses the C
// locale's full stop whatever the user's settings. Every text it writes goes
// through console_output.h (right letters on a Windows console, names made
// harmless on a terminal).

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "comet_record.h"
#include "console_output.h"
#include "element_file.h"
#include "file_handle.h"
#include "interruption.h"
#include "record_table.h"
#include "stream_size.h"

#ifndef VELORIN_VERSION
#error "VELORIN_VERSION must be defined by the build"
#endif

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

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
    ReportError("Erreur d'écriture sur la sortie standard");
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
      "  %s SOURCE DOSSIER\n"
      "      Convertit le fichier d'éléments cométaires SOURCE (format Skymap,\n"
      "      une comète par ligne) en DOSSIER%cvelorin.bin : un enregistrement de\n"
      "      129 octets par ligne lue. Un velorin.bin existant n'est remplacé\n"
      "      qu'une fois le nouveau fichier entièrement écrit.\n"
      "  %s --names SOURCE\n"
      "      Affiche les noms de comètes de SOURCE, un par ligne lue, tels que\n"
      "      l'assistant les présente.\n"
      "  %s --dump FICHIER\n"
      "      Affiche un fichier velorin.bin sous forme de tableau : numéro, nom,\n"
      "      jour julien du périhélie et sa date, q ou a, e et les valeurs des\n"
      "      colonnes 88, 97, 106, 115 et 121. Les dates suivent le calendrier\n"
      "      grégorien à partir du 15 octobre 1582 et le calendrier julien avant ;\n"
      "      les années sont astronomiques (0 = 1 av. J.-C.).\n"
      "  %s --help       Affiche cette aide.\n"
      "  %s --version    Affiche la version.\n"
      "\n"
      "Un SOURCE qui commence par un tiret se donne après \"--\" :\n"
      "  %s -- SOURCE DOSSIER\n"
      "\n"
      "Code de sortie : 0 en cas de succès, 1 en cas d'échec, 2 si la commande\n"
      "est mal formée.\n%s",
      kProgramName, velorin::kPathSeparator, kProgramName, kProgramName, kProgramName,
      kProgramName, kProgramName, kInterruptedExitText));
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

int Convert(const std::string& sourcePath, const std::string& destinationFolder) noexcept {
  // An empty folder would put velorin.bin at the root of the file system
  // (of the current drive on Windows): surely not what was meant.
  if (destinationFolder.empty()) return UsageError("le DOSSIER de destination est vide");
  // Without the handlers an interruption only ends the run sooner; the
  // conversion still never leaves a half-written velorin.bin.
  velorin::StopOnInterruption();
  velorin::ConversionReport report;
  const velorin::ConversionResult result = velorin::ConvertElementFile(
      sourcePath, destinationFolder, &report, &velorin::InterruptionRequested());
  if (result != velorin::ConversionResult::Completed) {
    ReportError(velorin::ConversionMessage(result, sourcePath, destinationFolder, report));
    return result == velorin::ConversionResult::Interrupted ? velorin::InterruptedExitStatus()
                                                            : kExitFailure;
  }
  // The count of this run's records: another run may have replaced
  // velorin.bin since.
  const std::uint64_t count = report.recordsWritten;
  // French keeps the singular for 0 and 1.
  const char* wording = count > 1 ? "enregistrements écrits" : "enregistrement écrit";
  velorin::WriteStandardOutput(velorin::FormatText(
      "%llu %s dans %s\n", static_cast<unsigned long long>(count), wording,
      velorin::DestinationFilePath(destinationFolder).c_str()));
  return FinishStdout(kExitSuccess);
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

int DumpReadError(const std::string& path) noexcept {
  FinishStdout(kExitFailure);
  ReportError("Erreur de lecture du fichier " + path);
  return kExitFailure;
}

std::string NotARecordFileMessage(const std::string& path, std::uint64_t size) {
  return velorin::FormatText(
      "Le fichier %s n'est pas un fichier velorin.bin : sa taille (%llu octets) "
      "n'est pas un multiple de %u octets.",
      path.c_str(), static_cast<unsigned long long>(size),
      static_cast<unsigned>(velorin::kCometRecordSize));
}

// The table of the records of `file`, read one by one as they come. With a
// `measuredCount` the file had that many records when the table began; a
// stream has no count beforehand, so a last partial record is found at its
// end.
int DumpRecords(std::FILE* file, const std::string& path,
                std::optional<std::uint64_t> measuredCount) noexcept {
  const velorin::NameForm form = velorin::NameFormForStandardOutput();
  std::string text;
  velorin::AppendRecordTableHeading(text);
  if (!velorin::WriteStandardOutput(text)) return FinishStdout(kExitFailure);
  velorin::CometRecordBytes bytes{};
  std::uint64_t index = 0;
  std::size_t got = 0;
  while ((got = std::fread(bytes.data(), 1, bytes.size(), file)) == bytes.size()) {
    text.clear();
    velorin::AppendRecordTableRow(text, static_cast<std::size_t>(index),
                                  velorin::DecodeCometRecord(bytes), form);
    if (!velorin::WriteStandardOutput(text)) return FinishStdout(kExitFailure);
    ++index;
  }
  if (std::ferror(file)) return DumpReadError(path);
  if (measuredCount) {
    // The file may have changed under us; a short read is an error unless it
    // is the end of exactly as many records as were measured.
    if (got != 0 || index != *measuredCount) return DumpReadError(path);
  } else if (got != 0) {
    // The rows shown are the complete records; the exit code and the
    // message say that the input was no record file all the same.
    FinishStdout(kExitFailure);
    ReportError(NotARecordFileMessage(path, index * velorin::kCometRecordSize + got));
    return kExitFailure;
  }
  return FinishStdout(kExitSuccess);
}

int DumpRecordFile(const std::string& path) noexcept {
  velorin::FileHandle file = velorin::OpenForBinaryRead(path);
  if (!file) {
    ReportError("Erreur de l'ouverture du fichier " + path);
    return kExitFailure;
  }
  switch (velorin::ClassifyStream(file.get())) {
    case velorin::StreamKind::Device:
      // A terminal waits for typing and /dev/zero never ends: neither is a
      // record file, and only a kill would end the table.
      ReportError("Le fichier " + path +
                  " n'est pas un fichier velorin.bin : c'est un périphérique, "
                  "dont la lecture pourrait ne jamais finir.");
      return kExitFailure;
    case velorin::StreamKind::Pipe:
      // A pipe has no size; it ends when the program that writes it closes it.
      return DumpRecords(file.get(), path, std::nullopt);
    case velorin::StreamKind::Seekable:
      break;
  }
  std::uint64_t size = 0;
  if (!velorin::MeasureStreamSize(file.get(), size)) return DumpReadError(path);
  // Checked before the first row: a table of a file that is not a record
  // file would look plausible and mean nothing.
  if (size % velorin::kCometRecordSize != 0) {
    ReportError(NotARecordFileMessage(path, size));
    return kExitFailure;
  }
  return DumpRecords(file.get(), path, size / velorin::kCometRecordSize);
}

bool IsOption(std::string_view argument) noexcept {
  return argument.size() > 1 && argument[0] == '-';
}

}  // namespace

int main(int argc, char** argv) {
  // Output past the file-size limit is then a write failure with its
  // message; if the system refuses, such a write still ends the program.
  velorin::FailWritesPastTheFileSizeLimit();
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
  if (first == "--dump") {
    return operands == 1 ? DumpRecordFile(argv[2])
                         : UsageError("--dump attend un seul argument : le fichier velorin.bin");
  }
  if (first == "--") {
    return operands == 2 ? Convert(argv[2], argv[3])
                         : UsageError("la conversion attend deux arguments : SOURCE et DOSSIER");
  }
  if (IsOption(first)) return UsageError("option inconnue", first);
  return argc == 3 ? Convert(argv[1], argv[2])
                   : UsageError("la conversion attend deux arguments : SOURCE et DOSSIER");
}
