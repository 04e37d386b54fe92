/*
 * Holds the wizard's wording as static arrays and picks an instruction text from a table indexed
 * by step. The build supplies the address's host as a string literal, which is joined to its
 * neighbours at compile time.
 */
#include "wizard_texts.h"

#ifndef VELORIN_ELEMENTS_HOST
#error "VELORIN_ELEMENTS_HOST (the host of the element file's address) must be defined by the build"
#endif

namespace velorin {

// A macro, because only literals can be concatenated this way; the introduction and
// kElementsFileAddress thus show the same address.
#define VELORIN_ELEMENTS_ADDRESS \
  "http://" VELORIN_ELEMENTS_HOST "/iau/Ephemerides/Comets/Soft01Cmt.txt"

// The header's extern declaration gives this const array external linkage; without it the name
// would be local to this file.
const char kElementsFileAddress[] = VELORIN_ELEMENTS_ADDRESS;

namespace {

const char kIntroductionText[] =
    "Avez-vous téléchargé la base de données de format Skymap sur le site "
    VELORIN_ELEMENTS_ADDRESS
    " ? \r\n\r\nSi Oui, cliquez sur <Suivant>";

const char kSourceStepText[] =
    "Veuillez indiquer où se trouve le fichier Soft10Cmt.txt.\r\n\r\n"
    "Cliquez ensuite sur <Suivant>";

const char kDestinationStepText[] =
    "Veuillez indiquer où doit se trouver le fichier résultat velorin.bin "
    "(dans le répertoire des bases de données d'Orbilune).\r\n\r\n"
    "Cliquez ensuite sur <Suivant>";

const char kBuildStepText[] =
    "Cliquez sur le bouton \"Créer fichier données\" pour construire velorin.bin.";

// The position is the step number, so the order must match the steps; a missing entry would be a
// null pointer.
const char* const kStepTexts[kWizardStepCount] = {
    kIntroductionText, kSourceStepText, kDestinationStepText, kBuildStepText};

}  // namespace

const char* StepInstructionText(int step) noexcept {
  if (step < 0 || step >= kWizardStepCount) return nullptr;
  return kStepTexts[step];
}

const char kEmptySourceMessage[] =
    "Veuillez spécifier le répertoire où se trouve le fichier source!!";
const char kEmptyDestinationMessage[] = "Veuillez spécifier le répertoire destination!!";

const char kConversionCompletedText[] = "Conversion terminée.";

// Starts with a line break because PreviewMessage appends it directly to the read error.
const char kPreviewPartialNote[] = "\nLa liste ne montre que les noms lus avant l'erreur.";

}  // namespace velorin
