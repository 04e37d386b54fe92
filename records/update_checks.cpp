/*
 * Builds the French texts shown when a source is judged against the Skymap format. A refusal
 * always opens with NotSkymapMessage; the report does so unless the layout is Skymap. The report
 * reads the recogniser's counters and kept lines, so the source's lines must have been added to it
 * first.
 */
#include "update_checks.h"

#include "messages.h"
#include "name_text.h"
#include "text_format.h"

namespace velorin {

namespace {

// The line as it can be shown on a terminal: control bytes as \xhh, the
// way names are shown there.
std::string Printable(const SkymapRecogniser::UnfitLine& line) {
  std::string text;
  AppendName(text, std::string_view(line.text, line.length), NameForm::Visible);
  if (line.cut) text += " [...]";
  return text;
}

}  // namespace

std::string RefusalMessage(const std::string& sourcePath, SourceLayout layout,
                           const std::string& recordFilePath, bool previousFileExisted) {
  const std::string nothingWritten =
      previousFileExisted ? "Rien n'a été écrit : " + recordFilePath + " est inchangé."
                          : std::string("Rien n'a été écrit.");
  return NotSkymapMessage(sourcePath, layout) + "\n" + nothingWritten +
         "\nPour le convertir quand même : velorin-convert --force SOURCE DOSSIER";
}

std::string CheckReport(const std::string& sourcePath, const SkymapRecogniser& recogniser) {
  const SourceLayout layout = recogniser.Layout();
  std::string report = layout == SourceLayout::Skymap
                           ? "Le fichier " + sourcePath + " est au format Skymap."
                           : NotSkymapMessage(sourcePath, layout);
  // Every line becomes a record: the blank ones are counted too.
  report += "\n" + Counted(recogniser.SkymapLineCount(), "comète", "comètes") + ", " +
            Counted(recogniser.LineCount(), "ligne", "lignes");
  // With 10 Skymap lines among 12, 2 of them blank, the sentence reads "10 comètes, 12 lignes dont
  // 2 vides."
  if (recogniser.BlankLineCount() != 0) report += " dont " + Counted(recogniser.BlankLineCount(), "vide", "vides");
  report += ".\n";
  const std::uint64_t unfit = recogniser.UnfitLineCount();
  if (unfit == 0) return report;
  // The verb is part of both forms so that it agrees with the count: "1 ligne ne correspond", "2
  // lignes ne correspondent".
  report += Counted(unfit, "ligne ne correspond", "lignes ne correspondent") + " pas au format Skymap :\n";
  for (std::size_t i = 0; i < recogniser.KeptLineCount(); ++i) {
    const SkymapRecogniser::UnfitLine& line = recogniser.KeptLine(i);
    report += "  ligne " + std::to_string(line.number) + " : " + Printable(line) + "\n";
  }
  // Testing that more lines are unfit than were kept also keeps the unsigned subtraction from
  // wrapping. With 8 unfit and 5 kept, the last line is "... et 3 autres."
  if (unfit > recogniser.KeptLineCount()) {
    report += "  ... et " + Counted(unfit - recogniser.KeptLineCount(), "autre", "autres") + ".\n";
  }
  return report;
}

}  // namespace velorin
