// French texts.
#include "core/LanguageTables.h"

namespace orvane {
namespace {

// Rows run from id 0 to 53, each once and in order, matching the English ids this table is applied
// over; a missing or shifted id would show the wrong text. Ids 13, 32, 41 and 42 are split into
// adjacent literals joined at compile time, and ids 41 and 42 put ORVANE_WEB_HOST between
// fragments, so that macro must expand to a string literal. __PRODUCT_NAME__ and XXX stay
// unreplaced here. The space before "?" and "!" in several rows is part of the text.
constexpr TextEntry kTexts[] = {
    {0, "Cliquez pour installer"},
    {1, "Personnaliser"},
    {2, "J'accepte"},
    {3, "Contrat de licence utilisateur"},
    {4, "Créer un raccourci sur le bureau"},
    {5, "Créer un raccourci dans le menu Démarrer"},
    {6, "Lancer automatiquement au démarrage du système"},
    {7, "Participer"},
    {8, "Programme d'amélioration de l'expérience utilisateur"},
    {9, "Lancer __PRODUCT_NAME__"},
    {10, "Voulez-vous vraiment quitter l'installation de __PRODUCT_NAME__ ?"},
    {11, "OK"},
    {12, "Annuler"},
    {13, "Impossible de poursuivre l'installation, car __PRODUCT_NAME__ est déjà en cours d'exécution. Fermez-le "
         "puis réessayez, ou forcez sa fermeture."},
    {14, "Réessayer"},
    {15, "Forcer la fermeture"},
    {16, "Créer une icône de lancement rapide"},
    {17, "Sélectionnez un dossier dans la liste ci-dessous, puis cliquez sur OK."},
    {18, "Nouveautés"},
    {19, "Oui"},
    {20, "Non"},
    {21, "Installation en cours..."},
    {22, "Voulez-vous vraiment désinstaller ?"},
    {23, "Désinstaller"},
    {24, "Conserver mes paramètres personnels."},
    {25, "Désinstallation en cours..."},
    {26, "Désinstallation terminée ! Merci de votre soutien !"},
    {27, "Terminer"},
    {28, "Windows XP n'est plus pris en charge."},
    {29, "Windows Vista n'est plus pris en charge."},
    {30, "Le chemin d'installation n'est pas valide."},
    {31, "L'espace libre sur le lecteur sélectionné est insuffisant."},
    {32, "Oups ! Cette version de __PRODUCT_NAME__ ne fonctionne que sur un système d'exploitation 64 bits. "
         "Veuillez télécharger et installer la version 32 bits."},
    {33, "__PRODUCT_NAME__ ne fonctionne actuellement que sous Windows 64 bits."},
    {34, "Désinstaller"},
    {35, "Désinstaller l'application"},
    {36, "Application"},
    {37, "En ligne"},
    {38, "Page d'accueil"},
    {39, "Vous devez redémarrer votre ordinateur pour installer la nouvelle version. Voulez-vous continuer ?"},
    {40, "Redémarrer maintenant"},
    {41, "Échec du téléchargement. Veuillez réessayer ou télécharger le programme d'installation hors ligne sur "
         ORVANE_WEB_HOST "."},
    {42, "Le programme d'installation en ligne est obsolète. Veuillez télécharger la dernière version sur "
         ORVANE_WEB_HOST "."},
    {43, "Téléchargement..."},
    {44, "Vérification des données, veuillez patienter..."},
    {45, "Récupération des informations de téléchargement..."},
    {46, "__PRODUCT_NAME__ en ligne"},
    {47, "Désinstaller __PRODUCT_NAME__"},
    {48, "Lancer"},
    {49, "L'installation démarrera automatiquement dans XXX secondes."},
    {50, "Téléchargement du fichier d'installation..."},
    {51, "officielle"},
    {52, "La désinstallation a échoué ! Des fichiers restent."},
    {53, "L'installation a échoué ! Veuillez réessayer."},
};

}  // namespace

// Returns a span over the static array, whose 54 rows it neither copies nor owns; since the array
// has static storage, the span never dangles. The French profile exposes it through its table
// pointer.
LanguageTable FrenchTexts() { return kTexts; }

}  // namespace orvane
